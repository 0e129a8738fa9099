// The host's WebSocket connections seen from a raw socket: handshakes and frames split or
// packed any way a network delivers them, control frames, refusals and closing.
#include "host/WebSocketConnection.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "core/tests/RoomServerFixture.h"

namespace kelvora::room::testing {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr const char* kUpgrade =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive, "
    "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

std::string masked(std::uint8_t first_byte, std::string_view payload) {
    std::string out(1, static_cast<char>(first_byte));
    out += static_cast<char>(0x80 | payload.size());  // short payloads only
    const char key[4] = {0x01, 0x02, 0x03, 0x04};
    out.append(key, 4);
    for (std::size_t i = 0; i < payload.size(); ++i) out += payload[i] ^ key[i & 3];
    return out;
}

// A blocking client that speaks the wire format itself.
class RawClient {
  public:
    // `receive_buffer` > 0: a socket that takes only that much before the sender must wait.
    explicit RawClient(unsigned short port, int receive_buffer = 0) : socket_(io_) {
        socket_.open(tcp::v4());
        if (receive_buffer > 0)
            socket_.set_option(net::socket_base::receive_buffer_size(receive_buffer));
        socket_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    }
    void write(std::string_view bytes) { net::write(socket_, net::buffer(bytes)); }
    // In pieces of `piece` bytes with a pause between, as a slow network would.
    void writeSlowly(std::string_view bytes, std::size_t piece) {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            write(bytes.substr(at, piece));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::string readHead() {
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && read(&c, 1)) head += c;
        return head;
    }
    // The next server frame as (opcode, payload); nullopt at the end of the stream.
    std::optional<std::pair<int, std::string>> readFrame() {
        unsigned char h[2];
        if (!read(reinterpret_cast<char*>(h), 2)) return std::nullopt;
        EXPECT_TRUE(h[0] & 0x80) << "server frames are never fragmented";
        EXPECT_FALSE(h[1] & 0x80) << "server frames are never masked";
        std::size_t n = h[1] & 0x7F;
        if (n >= 126) {
            unsigned char e[8];
            std::size_t k = n == 126 ? 2 : 8;
            if (!read(reinterpret_cast<char*>(e), k)) return std::nullopt;
            n = 0;
            for (std::size_t i = 0; i < k; ++i) n = (n << 8) | e[i];
        }
        std::string payload(n, '\0');
        if (n && !read(payload.data(), n)) return std::nullopt;
        return std::make_pair(h[0] & 0x0F, payload);
    }
    nlohmann::json readJson() {
        auto f = readFrame();
        EXPECT_TRUE(f && f->first == 1);
        return f ? nlohmann::json::parse(f->second, nullptr, false) : nlohmann::json();
    }

  private:
    bool read(char* data, std::size_t n) {
        boost::system::error_code ec;
        net::read(socket_, net::buffer(data, n), ec);
        return !ec;
    }
    net::io_context io_;
    tcp::socket socket_;
};

using WebSocketConnectionTest = RoomServerFixture;

TEST_F(WebSocketConnectionTest, HandshakeAndFramesInAnyPiecesAreAnsweredInOrder) {
    // The upgrade and the first frames in one write, then more frames a byte at a time.
    RawClient a(host->port());
    std::string pipelined = kUpgrade;
    for (int seq = 1; seq <= 3; ++seq)
        pipelined += masked(0x81, R"({"op":"ping","seq":)" + std::to_string(seq) + "}");
    a.write(pipelined);
    std::string head = a.readHead();
    EXPECT_EQ(head.rfind("HTTP/1.1 101", 0), 0u) << head;
    EXPECT_NE(head.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"),
              std::string::npos)
        << head;
    std::string rest;
    for (int seq = 4; seq <= 6; ++seq)
        rest += masked(0x81, R"({"op":"ping","seq":)" + std::to_string(seq) + "}");
    a.writeSlowly(rest, 1);
    for (int seq = 1; seq <= 6; ++seq) {
        auto pong = a.readJson();
        EXPECT_EQ(pong.value("op", ""), "pong");
        EXPECT_EQ(pong.value("seq", 0), seq);
    }

    // The upgrade itself dribbling in.
    RawClient b(host->port());
    b.writeSlowly(kUpgrade, 7);
    EXPECT_EQ(b.readHead().rfind("HTTP/1.1 101", 0), 0u);
}

TEST_F(WebSocketConnectionTest, PingsAreAnsweredAndClosesEchoed) {
    RawClient c(host->port());
    c.write(kUpgrade);
    c.readHead();
    c.write(masked(0x89, "are you there"));
    auto pong = c.readFrame();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->first, 10);
    EXPECT_EQ(pong->second, "are you there");

    c.write(masked(0x88, std::string("\x03\xe9", 2)));  // 1001, going away
    auto close = c.readFrame();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->first, 8);
    EXPECT_EQ(close->second, std::string("\x03\xe9", 2));
    EXPECT_FALSE(c.readFrame()) << "the server ends the stream after the close";
}

TEST_F(WebSocketConnectionTest, WhatIsNotAWebSocketIsRefused) {
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"plain HTTP", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
        {"no key",
         "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400"},
        {"old version",
         "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: x\r\nSec-WebSocket-Version: 8\r\n\r\n",
         "HTTP/1.1 426"},
    };
    for (const auto& c : cases) {
        RawClient client(host->port());
        client.write(c.request);
        EXPECT_EQ(client.readHead().rfind(c.status, 0), 0u) << c.what;
        EXPECT_FALSE(client.readFrame()) << c.what;
    }

    // An unmasked frame is a protocol error: close code 1002, then the end of the stream.
    RawClient d(host->port());
    d.write(kUpgrade);
    d.readHead();
    d.write(std::string("\x81\x02hi", 4));
    auto close = d.readFrame();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->first, 8);
    EXPECT_EQ(close->second, std::string("\x03\xea", 2));
    EXPECT_FALSE(d.readFrame());
}

// With the sends of each loop turn batched and without: the answers to a client that stops
// reading pile up past what its socket takes (sends taken in part or not at all), and all of
// them still arrive, in order, once it reads again.
class SendPathTest : public RoomServerFixture {
  protected:
    void settings_hook(RoomServerSettings& s) override { s.batched_sends = batched; }
    bool batched = true;
};

TEST_F(SendPathTest, AnswersToAClientThatStoppedReadingAllArriveInOrder) {
    for (bool batched_sends : {true, false}) {
        batched = batched_sends;
        threads = 1;
        startServer();
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<RawClient>(host->port(), 4096));
            clients.back()->write(kUpgrade);
            clients.back()->readHead();
        }
        // Pings of 120 bytes each, their pongs several megabytes all told, sent to every
        // client in turn so that the loop's turns carry several sockets' sends.
        constexpr int kPings = 40000;
        std::string pings;
        for (int seq = 0; seq < kPings; ++seq) {
            std::string payload = std::to_string(seq);
            payload.resize(120, '.');
            pings += masked(0x89, payload);
        }
        for (auto& c : clients) c->write(pings);
        for (auto& c : clients) {
            int in_order = 0;
            for (int seq = 0; seq < kPings; ++seq) {
                auto pong = c->readFrame();
                if (!pong) break;
                std::string expected = std::to_string(seq);
                expected.resize(120, '.');
                if (pong->first == 10 && pong->second == expected) ++in_order;
            }
            EXPECT_EQ(in_order, kPings) << (batched ? "batched" : "one write each");
        }
    }
}

}  // namespace
}  // namespace kelvora::room::testing
