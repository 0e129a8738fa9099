#include "platform/WebSocketConnection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>

namespace engine {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct WebSocketLoop::Impl {
    net::io_context ioc{1};
};

WebSocketLoop::WebSocketLoop() : impl_(std::make_unique<Impl>()) {}
WebSocketLoop::~WebSocketLoop() = default;

void WebSocketLoop::poll() {
    impl_->ioc.restart();
    impl_->ioc.poll();
}

void WebSocketLoop::runFor(int ms) {
    impl_->ioc.restart();
    impl_->ioc.run_for(std::chrono::milliseconds(ms));
}

struct WebSocketConnection::Impl : std::enable_shared_from_this<Impl> {
    struct Frame {
        bool text;
        std::string data;
    };

    Impl(net::io_context& ioc, Handlers h, WebSocketLimits l)
        : resolver(ioc), ws(ioc), handlers(std::move(h)), limits(l) {}

    tcp::resolver resolver;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    Handlers handlers;
    WebSocketLimits limits;
    std::deque<Frame> queue;
    std::size_t queuedBytes = 0;
    std::string hostHeader;
    std::string target;
    bool open = false;
    bool writing = false;
    bool closing = false;
    bool finished = false;

    void start(const std::string& host, int port, const std::string& path) {
        hostHeader = host + ":" + std::to_string(port);
        target = path;
        beast::get_lowest_layer(ws).expires_after(
            std::chrono::milliseconds(limits.connectTimeoutMs));
        boost::system::error_code ec;
        auto address = net::ip::make_address(host, ec);
        if (!ec) {
            beast::get_lowest_layer(ws).async_connect(
                tcp::endpoint(address, static_cast<unsigned short>(port)),
                [self = shared_from_this()](beast::error_code e) { self->onConnect(e); });
            return;
        }
        resolver.async_resolve(
            host, std::to_string(port),
            [self = shared_from_this()](beast::error_code e, tcp::resolver::results_type r) {
                if (e) return self->finish(e.message());
                beast::get_lowest_layer(self->ws).async_connect(
                    r, [self](beast::error_code e2, const tcp::endpoint&) { self->onConnect(e2); });
            });
    }

    void onConnect(beast::error_code ec) {
        if (finished) return;
        if (ec) return finish(ec.message());
        beast::get_lowest_layer(ws).expires_never();
        // Moves are small frames sent back to back: don't let them wait for the last ACK.
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::milliseconds(limits.connectTimeoutMs);
        t.idle_timeout = std::chrono::milliseconds(limits.idleTimeoutMs);
        t.keep_alive_pings = true;
        ws.set_option(t);
        ws.read_message_max(limits.maxMessageBytes);
        ws.async_handshake(hostHeader, target, [self = shared_from_this()](beast::error_code e) {
            self->onHandshake(e);
        });
    }

    void onHandshake(beast::error_code ec) {
        if (finished) return;
        if (ec) return finish(ec.message());
        open = true;
        read();
        flush();
        if (handlers.opened) handlers.opened();
    }

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->onRead(ec);
        });
    }

    void onRead(beast::error_code ec) {
        if (finished) return;
        if (ec) return finish(ec.message());
        std::string data = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        bool isText = ws.got_text();
        read();
        if (isText) {
            if (handlers.text) handlers.text(std::move(data));
        } else if (handlers.binary) {
            handlers.binary(std::vector<std::uint8_t>(data.begin(), data.end()));
        }
    }

    bool enqueue(bool text, std::string data) {
        if (finished || closing) return false;
        if (queuedBytes + data.size() > limits.maxQueuedBytes) return false;
        queuedBytes += data.size();
        queue.push_back({text, std::move(data)});
        flush();
        return true;
    }

    void flush() {
        if (!open || writing || finished) return;
        if (queue.empty()) {
            if (closing) sendClose();
            return;
        }
        writing = true;
        ws.text(queue.front().text);
        ws.async_write(
            net::buffer(queue.front().data),
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
    }

    void onWrite(beast::error_code ec) {
        writing = false;
        if (finished) return;
        queuedBytes -= queue.front().data.size();
        queue.pop_front();
        if (ec) return finish(ec.message());
        flush();
    }

    void sendClose() {
        writing = true;  // the close frame is a write of its own
        ws.async_close(websocket::close_code::normal,
                       [self = shared_from_this()](beast::error_code) {
                           self->writing = false;
                           self->finish("closed");
                       });
    }

    void requestClose() {
        if (finished || closing) return;
        closing = true;
        if (!open) return finish("closed");
        flush();
    }

    void finish(const std::string& why) {
        if (finished) return;
        finished = true;
        open = false;
        shutdownSocket();
        auto closed = std::move(handlers.closed);
        handlers = {};
        if (closed) closed(why);
    }

    // Drops the socket at once; no handler runs afterwards.
    void abort() {
        handlers = {};
        finished = true;
        open = false;
        shutdownSocket();
    }

    void shutdownSocket() {
        boost::system::error_code ignored;
        resolver.cancel();
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
};

WebSocketConnection::WebSocketConnection(WebSocketLoop& loop, Handlers handlers,
                                         WebSocketLimits limits)
    : impl_(std::make_shared<Impl>(loop.impl().ioc, std::move(handlers), limits)) {}

WebSocketConnection::~WebSocketConnection() {
    impl_->abort();
}

void WebSocketConnection::open(const std::string& host, int port, const std::string& target) {
    impl_->start(host, port, target);
}

bool WebSocketConnection::sendText(std::string text) {
    return impl_->enqueue(true, std::move(text));
}

bool WebSocketConnection::sendBinary(std::vector<std::uint8_t> bytes) {
    return impl_->enqueue(false, std::string(bytes.begin(), bytes.end()));
}

void WebSocketConnection::close() {
    impl_->requestClose();
}

bool WebSocketConnection::isOpen() const {
    return impl_->open && !impl_->finished;
}

}  // namespace engine
