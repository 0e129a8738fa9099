// The room client against servers that never answer: one that takes the TCP connection but
// not the WebSocket handshake, and one that takes the handshake but never answers connect.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>

#include "platform/WebSocketRoomClient.h"

namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

struct CodeRecorder : engine::RoomListener {
    std::vector<int> connects;
    void onConnectDone(int code) override { connects.push_back(code); }
};

// Accepts one connection on a background thread and then stays silent.
class SilentServer {
  public:
    // Port 0 in the acceptor asks the system for a free port, so the real one is read back before
    // the thread starts and the caller can connect at once.
    explicit SilentServer(bool acceptHandshake) {
        port = acceptor_.local_endpoint().port();
        thread_ = std::thread([this, acceptHandshake] {
            boost::system::error_code ec;
            tcp::socket s(io_);
            acceptor_.accept(s, ec);
            if (ec) return;
            websocket::stream<tcp::socket> ws(std::move(s));
            // Without the handshake the client stays stuck at the WebSocket stage; with it, the
            // client gets as far as sending connect and waits for the answer.
            if (acceptHandshake) ws.accept(ec);
            while (!stop_) std::this_thread::sleep_for(5ms);
        });
    }
    ~SilentServer() {
        // Set before join(), since the thread leaves its sleeping loop only when it sees this
        // flag.
        stop_ = true;
        boost::system::error_code ec;
        acceptor_.close(ec);
        thread_.join();
    }
    unsigned short port = 0;

  private:
    net::io_context io_;
    tcp::acceptor acceptor_{io_, {net::ip::make_address("127.0.0.1"), 0}};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Returns -1 when no result came within five seconds, which cannot be mistaken for the expected
// code 5.
int firstConnectCode(engine::WebSocketRoomClient& client, CodeRecorder& heard) {
    auto end = std::chrono::steady_clock::now() + 5s;
    while (heard.connects.empty() && std::chrono::steady_clock::now() < end) client.pollFor(5);
    return heard.connects.empty() ? -1 : heard.connects[0];
}

// Each pass is meant to hit a different limit: without a handshake the 200 ms connect timeout,
// with it the 300 ms answer timeout. Both lie well below the five seconds of polling, and both
// must end in code 5 with the client idle.
TEST(RoomClientTimeouts, SilentServersEndTheAttemptWithAConnectionError) {
    for (bool handshake : {false, true}) {
        SilentServer server(handshake);
        engine::WebSocketLimits limits;
        limits.connectTimeoutMs = 200;
        engine::WebSocketRoomClient client(limits);
        client.setAnswerTimeout(300ms);
        CodeRecorder heard;
        client.addListener(&heard);
        client.configure("", "127.0.0.1", server.port);
        client.connect("17", "tok-17");
        EXPECT_EQ(firstConnectCode(client, heard), 5) << "handshake " << handshake;
        EXPECT_EQ(client.state(), engine::RoomClient::State::Idle);
    }
}

}  // namespace
