// A WebSocket client connection driven by a loop that the main thread polls: opening,
// text and binary frames with one write in flight, and closing, all without blocking.
// The only place that sees Boost.Beast, so the rest of the client compiles quickly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The network loop: completions of every connection made on it run from poll().
class WebSocketLoop {
  public:
    WebSocketLoop();
    ~WebSocketLoop();
    WebSocketLoop(const WebSocketLoop&) = delete;
    WebSocketLoop& operator=(const WebSocketLoop&) = delete;

    // Runs the completions that are ready, without waiting.
    void poll();
    // Waits up to `ms` for completions and runs them (tools and tests only).
    void runFor(int ms);

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// How a connection is carried: TLS with the server's certificate checked against the
// system's trusted certificates (and `trustedCertificates`, a PEM file, when given), or
// plain TCP, which the room client uses for this machine only.
struct WebSocketSecurity {
    bool tls = false;
    std::string trustedCertificates;
};

// Limits of one connection.
struct WebSocketLimits {
    int connectTimeoutMs = 10'000;
    int idleTimeoutMs = 30'000;  // no traffic for this long (pings included) closes the socket
    std::size_t maxMessageBytes = 1u << 20;
    std::size_t maxQueuedBytes = 1u << 20;
};

// One client socket. Handlers run from the loop's poll(); after the object is destroyed,
// none of them runs again.
class WebSocketConnection {
  public:
    struct Handlers {
        std::function<void()> opened;
        std::function<void(std::string)> text;
        std::function<void(std::vector<std::uint8_t>)> binary;
        // Runs once, when the socket could not be opened or has closed (reason for logs).
        std::function<void(const std::string&)> closed;
    };

    WebSocketConnection(WebSocketLoop& loop, Handlers handlers, WebSocketLimits limits = {});
    ~WebSocketConnection();
    WebSocketConnection(const WebSocketConnection&) = delete;
    WebSocketConnection& operator=(const WebSocketConnection&) = delete;

    // Opens ws://host:port/target, or wss:// when `security.tls`.
    void open(const std::string& host, int port, const std::string& target = "/",
              const WebSocketSecurity& security = {});
    // Queue a frame; false when the socket is closing or the queue is full.
    bool sendText(std::string text);
    bool sendBinary(std::vector<std::uint8_t> bytes);
    // Sends what is queued, then closes; `closed` runs when done.
    void close();
    bool isOpen() const;
    // Whether this connection is carried over TLS (decided by open()).
    bool isSecure() const;

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine
