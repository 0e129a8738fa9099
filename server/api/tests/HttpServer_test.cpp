// The HTTP layer on its own: answers handed back from other threads, and the idle timeout,
// which spares a request whose handler is still working.
#include "HttpServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace kelvora::api;

namespace {

// A blocking loopback client that reads whatever arrives within a deadline.
class RawClient {
  public:
    explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { close(fd_); }
    bool connected() const { return connected_; }
    void send(const std::string& text) {
        ASSERT_EQ(::send(fd_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    }
    // What arrived within `ms`; `closed` tells whether the server ended the connection.
    std::string receive(int ms, bool* closed) {
        std::string out;
        *closed = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  end - std::chrono::steady_clock::now())
                                                  .count());
            if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
            char buffer[4096];
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                *closed = true;
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
            if (out.find("\r\n\r\n") != std::string::npos && out.find("later") != std::string::npos)
                break;
        }
        return out;
    }

  private:
    int fd_;
    bool connected_ = false;
};

TEST(HttpServer, AnswersFromAnotherThreadAndClosesOnlyIdleConnections) {
    HttpServer::Options options;
    options.threads = 2;
    options.idleTimeoutSeconds = 1;
    // The handler answers from a thread of its own after longer than the idle timeout.
    HttpServer server(options, [](HttpRequest&, const Responder& respond) {
        std::thread([respond] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            respond(HttpResponse{200, "text/plain", "later"});
        }).detach();
    });
    server.start();
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n");
    bool closed = false;
    std::string answer = client.receive(4000, &closed);
    EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;
    EXPECT_NE(answer.find("later"), std::string::npos) << answer;
    EXPECT_FALSE(closed);
    // Now idle: closed after about a second.
    answer = client.receive(3000, &closed);
    EXPECT_TRUE(closed);
    // A connection that never sends anything is closed as well.
    RawClient silent(server.port());
    silent.receive(3000, &closed);
    EXPECT_TRUE(closed);
    server.stop();
}

TEST(HttpServer, AHandlerThatNeverAnswersGetsAnErrorSent) {
    HttpServer::Options options;
    HttpServer server(options, [](HttpRequest&, const Responder&) {});
    server.start();
    RawClient client(server.port());
    client.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    bool closed = false;
    std::string answer = client.receive(2000, &closed);
    EXPECT_NE(answer.find("500"), std::string::npos) << answer;
    server.stop();
}

}  // namespace
