// A one-connection WebSocket server on loopback that answers each text frame the client
// sends with the frames a test scripts, so a test can make the server say exactly what it
// needs (answers the real room server gives only in rare failures).
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

class ScriptedServer {
  public:
    // Frames to send back for one request (a parsed client frame).
    using Script = std::function<std::vector<nlohmann::json>(const nlohmann::json& request)>;

    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        port = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        stop_ = true;
        // Wake the thread wherever it waits: in accept (connect once) or in a read.
        if (!accepted_) {
            boost::asio::io_context io;
            boost::asio::ip::tcp::socket wake(io);
            boost::system::error_code ec;
            wake.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
        }
        if (int fd = fd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        thread_.join();
    }
    unsigned short port = 0;

  private:
    void serve() {
        namespace beast = boost::beast;
        boost::system::error_code ec;
        boost::asio::ip::tcp::socket s(io_);
        acceptor_.accept(s, ec);
        accepted_ = true;
        if (ec || stop_) return;
        fd_ = s.native_handle();
        beast::websocket::stream<boost::asio::ip::tcp::socket> ws(std::move(s));
        ws.accept(ec);
        while (!ec && !stop_) {
            beast::flat_buffer buffer;
            ws.read(buffer, ec);
            if (ec) break;
            auto request =
                nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
            for (const auto& frame : script_(request)) {
                ws.text(true);
                ws.write(boost::asio::buffer(frame.dump()), ec);
                if (ec) break;
            }
        }
        fd_ = -1;
    }

    Script script_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_{io_, {boost::asio::ip::make_address("127.0.0.1"), 0}};
    std::atomic<bool> stop_{false};
    std::atomic<bool> accepted_{false};
    std::atomic<int> fd_{-1};
    std::thread thread_;
};
