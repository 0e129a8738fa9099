// A tiny HTTP/1.1 server on 127.0.0.1 for tests, single-threaded and pumped by the test's own
// loop (no threads), so a test decides exactly when each reply goes out.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine::testing {

// One request as the server read it; form holds the decoded fields of a form body in order.
struct TestHttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    // Stays empty unless the content type is a URL-encoded form.
    std::vector<std::pair<std::string, std::string>> form;
};

struct TestHttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

// Undoes form encoding for one name or value: "a%20b+c" gives "a b c". A percent sign with fewer
// than two characters after it is copied as it stands.
inline std::string decodeFormPart(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits at & and the first = before decoding, so an encoded %26 or %3D stays inside its value.
// "a=1&b&c=x=y" gives (a, 1), (b, empty) and (c, x=y); a trailing & adds no pair.
inline std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string part = body.substr(start, end - start);
        const size_t eq = part.find('=');
        if (eq == std::string::npos)
            out.push_back({decodeFormPart(part), ""});
        else
            out.push_back(
                {decodeFormPart(part.substr(0, eq)), decodeFormPart(part.substr(eq + 1))});
        start = end + 1;
    }
    return out;
}

// pump() carries a connection through its whole life: accept, read until the request is complete,
// hand it to the handler, write the reply, close. A request the handler leaves unanswered keeps
// its connection open until respond() fills in the reply and a later pump() sends it.
class HttpTestServer {
  public:
    // Answers a request now, or returns nothing to keep it pending until respond().
    using Handler = std::function<std::optional<TestHttpReply>(const TestHttpRequest&)>;

    explicit HttpTestServer(Handler handler) : handler_(std::move(handler)) {
        // Non-blocking, so the accept loop in pump() ends when no client is waiting.
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0, which makes the system pick a free one; getsockname() below reads back
        // the number chosen.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listenFd_, 16) != 0) {
            throw std::runtime_error("test server cannot listen");
        }
        socklen_t len = sizeof a;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    // The object owns its sockets, and a copy would close them a second time.
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;
    ~HttpTestServer() {
        for (auto& c : conns_) ::close(c.fd);
        ::close(listenFd_);
    }

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Accepts, reads and writes whatever is ready; never waits.
    void pump() {
        for (;;) {
            // An accepted socket does not inherit the non-blocking flag on Linux, so it is asked
            // for here; without it the read loop below would stall the test.
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK);
            if (fd < 0) break;
            Conn c;
            c.fd = fd;
            conns_.push_back(std::move(c));
        }
        for (auto& c : conns_) {
            char buf[8192];
            for (;;) {
                ssize_t n = ::read(c.fd, buf, sizeof buf);
                // Zero or less means no more bytes for now, or the end of the client's stream;
                // what has arrived stays in c.in for the next attempt.
                if (n <= 0) break;
                c.in.append(buf, static_cast<size_t>(n));
            }
            if (!c.parsed) tryParse(c);
            if (!c.out.empty()) {
                ssize_t n = ::write(c.fd, c.out.data(), c.out.size());
                // A write may take only part of a long reply; the rest waits in c.out for the next
                // pump().
                if (n > 0) c.out.erase(0, static_cast<size_t>(n));
                if (c.out.empty()) {
                    ::close(c.fd);
                    // Only marks the connection, since erasing it here would break the loop over
                    // conns_.
                    c.fd = -1;
                }
            }
        }
        std::erase_if(conns_, [](const Conn& c) { return c.fd < 0; });
    }

    // Every request read so far, in arrival order.
    const std::vector<TestHttpRequest>& received() const { return received_; }

    // Replies to the pending request that arrived as number `index` (arrival order).
    void respond(size_t index, const TestHttpReply& reply) {
        for (auto& c : conns_) {
            // A request already answered in full has left conns_, so a second reply to it does
            // nothing; the empty check keeps a half-sent one from being replaced.
            if (c.requestIndex == index && c.out.empty()) c.out = render(reply);
        }
    }

  private:
    struct Conn {
        int fd = -1;
        std::string in;
        std::string out;
        bool parsed = false;
        // Matches no index until tryParse() assigns the request's place in received_.
        size_t requestIndex = SIZE_MAX;
    };

    // Changes nothing until the head and the whole body are in, so pump() can call it again after
    // each read.
    void tryParse(Conn& c) {
        const size_t end = c.in.find("\r\n\r\n");
        if (end == std::string::npos) return;
        TestHttpRequest r;
        const std::string head = c.in.substr(0, end);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t sp1 = first.find(' ');
        const size_t sp2 = first.find(' ', sp1 + 1);
        r.method = first.substr(0, sp1);
        // For "POST /api HTTP/1.1" the spaces are at 4 and 9, so the path is the 4 characters from
        // 5.
        r.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            if (e == std::string::npos) e = head.size();
            const std::string line = head.substr(pos, e - pos);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (auto& ch : name) ch = static_cast<char>(std::tolower(ch));
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ') ++v;
                r.headers[name] = line.substr(v);
            }
            pos = e + 2;
        }
        size_t length = 0;
        if (auto it = r.headers.find("content-length"); it != r.headers.end()) {
            length = std::stoul(it->second);
        }
        // The 4 is the blank line after the head: with end at 100 and a length of 20, the request
        // needs 124 bytes.
        if (c.in.size() < end + 4 + length) return;
        r.body = c.in.substr(end + 4, length);
        // Tests only the start, so a charset after the type is accepted.
        if (r.headers["content-type"].find("application/x-www-form-urlencoded") == 0) {
            r.form = decodeForm(r.body);
        }
        c.parsed = true;
        // Taken before the push, so it is the index the request gets in received_. The handler
        // runs last, with received() already holding the request.
        c.requestIndex = received_.size();
        received_.push_back(r);
        if (auto reply = handler_(r)) c.out = render(*reply);
    }

    static std::string render(const TestHttpReply& reply) {
        return "HTTP/1.1 " + std::to_string(reply.status) +
               " X\r\nContent-Type: " + reply.contentType +
               "\r\nContent-Length: " + std::to_string(reply.body.size()) +
               "\r\nConnection: close\r\n\r\n" + reply.body;
    }

    Handler handler_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<Conn> conns_;
    std::vector<TestHttpRequest> received_;
};

// A listening socket whose backlog is kept full and never accepted: new connection attempts
// get no answer at all, like a black-holed host.
class BlackHoleListener {
  public:
    BlackHoleListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Fill the accept queue so later handshakes are dropped.
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, because a connect that gets no answer would otherwise hang the
            // constructor.
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            // Held until the destructor, so the queue stays full for the object's life.
            fillers_.push_back(c);
        }
    }
    ~BlackHoleListener() {
        for (int c : fillers_) ::close(c);
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

// A port on 127.0.0.1 that nobody listens on (bound, never listened, so it stays unused).
class ClosedPort {
  public:
    // Binding without listening reserves the port: a connection to it is refused, and the system
    // hands the number to no other socket while fd_ is open.
    ClosedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~ClosedPort() { ::close(fd_); }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace engine::testing
