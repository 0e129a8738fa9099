// HeadlessChromium: Debian's chromium run headless as a real browser for whole-stack tests.
// It opens one page and is driven over the DevTools protocol (a WebSocket on loopback):
// evaluate script, wait for a condition, press an element with real mouse events, and save
// a picture of the page as Chromium draws it.
#pragma once

#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/ChildProcess.h"

namespace kelvora::stack {

// The chromium executable on PATH, or "" when it is not installed.
inline std::string findChromium() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::filesystem::path p = std::filesystem::path(dir) / name;
            if (::access(p.c_str(), X_OK) == 0) return p.string();
        }
    }
    return "";
}

class HeadlessChromium {
  public:
    using Json = nlohmann::json;

    // Starts the browser on `url` with a fresh profile under `workDir`; throws when it does not
    // come up or shows no page for the address.
    HeadlessChromium(const std::string& chromium, const std::string& url,
                     const std::string& workDir) {
        const std::string profile = workDir + "/chromium-profile";
        std::filesystem::remove_all(profile);
        std::filesystem::create_directories(profile);
        std::vector<std::string> argv{chromium,
                                      "--headless",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--user-data-dir=" + profile,
                                      "--remote-debugging-address=127.0.0.1",
                                      "--remote-debugging-port=0",
                                      "--window-size=720,900"};
        // The sandbox needs user namespaces that root inside a container does not get.
        if (::geteuid() == 0) argv.push_back("--no-sandbox");
        argv.push_back(url);
        process_ = std::make_unique<ChildProcess>(argv, workDir + "/chromium.log", workDir);

        // Chromium writes the port it chose into the profile once DevTools listens.
        const std::string portFile = profile + "/DevToolsActivePort";
        std::string port;
        waitUntil(
            [&] {
                std::ifstream in(portFile);
                return static_cast<bool>(std::getline(in, port)) && !port.empty();
            },
            "chromium's DevTools port (see " + workDir + "/chromium.log)");
        std::string socketUrl;
        waitUntil(
            [&] {
                const Json pages = Json::parse(get(port, "/json/list"), nullptr, false);
                if (!pages.is_array()) return false;
                for (const auto& p : pages)
                    if (p.value("type", "") == "page" && p.value("url", "") == url)
                        socketUrl = p.value("webSocketDebuggerUrl", "");
                return !socketUrl.empty();
            },
            "the page " + url + " in chromium");
        connect(port, socketUrl.substr(socketUrl.find('/', std::string("ws://").size())));
    }

    ~HeadlessChromium() {
        // No closing handshake: the browser goes away with its process right after.
        boost::beast::error_code ignored;
        if (socket_) socket_->next_layer().close(ignored);
    }

    // The value of a script expression (awaiting a promise).
    Json evaluate(const std::string& expression) {
        Json r =
            command("Runtime.evaluate",
                    {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
        return r["result"].value("value", Json());
    }

    // Waits until the expression is true in the page.
    void waitFor(const std::string& expression, const std::string& what) {
        // While the page navigates (after a press) an evaluation may fail; ask again.
        waitUntil(
            [&] {
                try {
                    return evaluate(expression) == Json(true);
                } catch (const std::runtime_error&) {
                    return false;
                }
            },
            what);
    }

    // Presses the element as a person does: the mouse goes down and up over its centre.
    void press(const std::string& selector) {
        const Json box = evaluate(
            "(() => { const r = document.querySelector(" + Json(selector).dump() +
            ").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
        if (!box.is_array() || box.size() != 2) throw std::runtime_error("no element " + selector);
        for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"})
            command("Input.dispatchMouseEvent", {{"type", type},
                                                 {"x", box[0]},
                                                 {"y", box[1]},
                                                 {"button", "left"},
                                                 {"clickCount", 1}});
    }

    // Saves what Chromium draws of the page as PNG.
    void screenshot(const std::string& file) {
        // A headless page now and then draws no frame for a capture; ask again on a fresh
        // connection (a read given up on leaves the old one unusable).
        for (int attempt = 1;; ++attempt) {
            try {
                command("Page.bringToFront", Json::object());
                Json r = command("Page.captureScreenshot", {{"format", "png"}});
                std::ofstream(file, std::ios::binary) << decodeBase64(r.value("data", ""));
                return;
            } catch (const std::runtime_error&) {
                // Right after a navigation the page may still be changing hands.
                if (attempt == 5) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(400 * attempt));
                connect(port_, path_);
            }
        }
    }

  private:
    template <class Pred>
    static void waitUntil(Pred done, const std::string& what,
                          std::chrono::seconds timeout = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("timed out waiting for " + what);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // A plain GET of DevTools' own HTTP pages, which keep the connection open after a reply.
    std::string get(const std::string& port, const std::string& path) {
        namespace http = boost::beast::http;
        boost::asio::ip::tcp::resolver resolver(io_);
        boost::beast::tcp_stream stream(io_);
        boost::beast::error_code ec;
        stream.connect(resolver.resolve("127.0.0.1", port), ec);
        if (ec) return "";
        http::request<http::empty_body> request(http::verb::get, path, 11);
        request.set(http::field::host, "127.0.0.1:" + port);
        http::write(stream, request, ec);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        if (!ec) http::read(stream, buffer, response, ec);
        stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        return response.body();
    }

    void connect(const std::string& port, const std::string& path) {
        namespace net = boost::asio;
        port_ = port;
        path_ = path;
        if (socket_) {
            boost::beast::error_code ignored;
            socket_->next_layer().close(ignored);
        }
        net::ip::tcp::resolver resolver(io_);
        socket_ = std::make_unique<boost::beast::websocket::stream<net::ip::tcp::socket>>(io_);
        net::connect(socket_->next_layer(), resolver.resolve("127.0.0.1", port));
        socket_->handshake("127.0.0.1:" + port, path);
    }

    // Reads one message; false when none came in time (the read is then cancelled).
    bool readFor(boost::beast::flat_buffer& buffer, std::chrono::seconds limit) {
        bool done = false;
        boost::beast::error_code result;
        socket_->async_read(buffer, [&](boost::beast::error_code ec, std::size_t) {
            result = ec;
            done = true;
        });
        io_.restart();
        io_.run_for(limit);
        if (!done) {
            boost::beast::error_code ignored;
            socket_->next_layer().cancel(ignored);
            io_.restart();
            io_.run();  // lets the cancelled read finish
            return false;
        }
        return !result;
    }

    // Sends one DevTools command and reads until its answer (events in between are skipped).
    Json command(const std::string& method, const Json& params) {
        const int id = ++nextId_;
        if (std::getenv("KELVORA_TEST_LOG")) std::fprintf(stderr, "devtools: %s\n", method.c_str());
        socket_->text(true);
        socket_->write(
            boost::asio::buffer(Json{{"id", id}, {"method", method}, {"params", params}}.dump()));
        for (;;) {
            boost::beast::flat_buffer buffer;
            // A reply that never comes fails the step instead of hanging the test.
            if (!readFor(buffer, std::chrono::seconds(15)))
                throw std::runtime_error(method + ": no answer from chromium");
            Json message =
                Json::parse(boost::beast::buffers_to_string(buffer.data()), nullptr, false);
            if (!message.is_object() || message.value("id", 0) != id) continue;
            if (message.contains("error"))
                throw std::runtime_error(method + ": " + message["error"].dump());
            return message.value("result", Json::object());
        }
    }

    static std::string decodeBase64(const std::string& text) {
        std::string out;
        int value = 0, bits = 0;
        for (unsigned char c : text) {
            int d = c >= 'A' && c <= 'Z'   ? c - 'A'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 26
                    : c >= '0' && c <= '9' ? c - '0' + 52
                    : c == '+'             ? 62
                    : c == '/'             ? 63
                                           : -1;
            if (d < 0) continue;
            value = (value << 6) | d;
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out += static_cast<char>((value >> bits) & 0xFF);
            }
        }
        return out;
    }

    std::unique_ptr<ChildProcess> process_;
    boost::asio::io_context io_;
    std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>> socket_;
    int nextId_ = 0;
    std::string port_, path_;
};

}  // namespace kelvora::stack
