/*
 * Carries WebSocket frames over plain TCP or TLS as a chain of asynchronous steps, run by whoever
 * polls the loop. start() leads through lookup, connect and the handshakes to onHandshake(); from
 * then on one read is kept pending and flush() sends the queue frame by frame. Failures end in
 * finish(), which reports once, while the destructor's abort() ends silently. Completions hold a
 * shared pointer to Impl, so they may arrive after the connection object is gone and then find
 * `finished` set. Nothing is locked: use a connection on the thread that polls its loop.
 */
#include "platform/WebSocketConnection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <optional>

namespace engine {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

struct WebSocketLoop::Impl {
    net::io_context ioc{1};
};

WebSocketLoop::WebSocketLoop() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
WebSocketLoop::~WebSocketLoop() = default;

void WebSocketLoop::poll() {
    // An io_context that has run out of work stays stopped, and poll() would then do nothing;
    // restart() clears that state.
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

    using PlainSocket = websocket::stream<beast::tcp_stream>;
    using TlsSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    Impl(net::io_context& ioc, Handlers h, WebSocketLimits l)
        : ioc(ioc), resolver(ioc), handlers(std::move(h)), limits(l) {}

    // Held by reference, so the loop must outlive the connections made on it.
    net::io_context& ioc;
    tcp::resolver resolver;
    // Exactly one of the two exists once open() has chosen how to carry the connection.
    std::optional<PlainSocket> plainWs;
    std::shared_ptr<ssl::context> tlsContext;  // outlives the stream that uses it
    std::optional<TlsSocket> tlsWs;
    beast::flat_buffer buffer;
    Handlers handlers;
    WebSocketLimits limits;
    // A deque, because adding at the back leaves the front frame in place while a write still
    // reads its bytes.
    std::deque<Frame> queue;
    // Payload bytes in the queue, including the frame being written; onWrite() takes them off.
    std::size_t queuedBytes = 0;
    std::string hostHeader;
    std::string target;
    std::string serverName;
    bool open = false;
    bool writing = false;
    bool closing = false;
    bool finished = false;

    // Runs f on the stream in use (the plain one before open()).
    template <class F>
    void withStream(F&& f) {
        if (tlsWs)
            f(*tlsWs);
        else if (plainWs)
            f(*plainWs);
    }

    // One of the streams must exist, otherwise this dereferences an empty optional.
    beast::tcp_stream& tcpLayer() {
        return tlsWs ? beast::get_lowest_layer(*tlsWs) : beast::get_lowest_layer(*plainWs);
    }

    void start(const std::string& host, int port, const std::string& path,
               const WebSocketSecurity& security) {
        hostHeader = host + ":" + std::to_string(port);
        target = path;
        // Set before makeTlsStream(), which checks the certificate against it.
        serverName = host;
        if (security.tls) {
            if (!makeTlsStream(security)) return;
        } else {
            plainWs.emplace(ioc);
        }
        // The deadline is fixed before the name lookup, so a slow lookup leaves less time to
        // connect.
        tcpLayer().expires_after(std::chrono::milliseconds(limits.connectTimeoutMs));
        boost::system::error_code ec;
        // A numeric address connects directly; any other host goes through the resolver, whose
        // results are tried in turn.
        auto address = net::ip::make_address(host, ec);
        if (!ec) {
            tcpLayer().async_connect(
                tcp::endpoint(address, static_cast<unsigned short>(port)),
                [self = shared_from_this()](beast::error_code e) { self->onConnect(e); });
            return;
        }
        resolver.async_resolve(
            host, std::to_string(port),
            [self = shared_from_this()](beast::error_code e, tcp::resolver::results_type r) {
                if (e) return self->finish(e.message());
                self->tcpLayer().async_connect(
                    r, [self](beast::error_code e2, const tcp::endpoint&) { self->onConnect(e2); });
            });
    }

    // TLS 1.2 or later; the certificate must be trusted and must name the host we asked for.
    bool makeTlsStream(const WebSocketSecurity& security) {
        try {
            tlsContext = std::make_shared<ssl::context>(ssl::context::tls_client);
            SSL_CTX_set_min_proto_version(tlsContext->native_handle(), TLS1_2_VERSION);
            tlsContext->set_default_verify_paths();
            // Adds to the system's certificates rather than replacing them. A file that cannot be
            // loaded throws, so set-up fails instead of going on without it.
            if (!security.trustedCertificates.empty())
                tlsContext->load_verify_file(security.trustedCertificates);
            tlsContext->set_verify_mode(ssl::verify_peer);
            tlsWs.emplace(ioc, *tlsContext);
            tlsWs->next_layer().set_verify_callback(ssl::host_name_verification(serverName));
            boost::system::error_code notAddress;
            net::ip::make_address(serverName, notAddress);
            // Server name indication, for hosts that serve several names (never for an address).
            if (notAddress &&
                !SSL_set_tlsext_host_name(tlsWs->next_layer().native_handle(), serverName.c_str()))
                throw std::runtime_error("server name not accepted");
            return true;
        } catch (const std::exception& e) {
            plainWs.reset();
            tlsWs.reset();
            // Posted rather than called, so `closed` runs from the loop and not inside open().
            // With both streams reset there is no fall back to plain TCP.
            net::post(ioc, [self = shared_from_this(), why = std::string(e.what())] {
                self->finish("TLS set-up failed: " + why);
            });
            return false;
        }
    }

    void onConnect(beast::error_code ec) {
        if (finished) return;
        if (ec) return finish(ec.message());
        // Moves are small frames sent back to back: don't let them wait for the last ACK.
        beast::error_code ignored;
        tcpLayer().socket().set_option(tcp::no_delay(true), ignored);
        if (!tlsWs) return startWebSocket();
        // The connect deadline still runs and covers the TLS handshake too.
        tlsWs->next_layer().async_handshake(ssl::stream_base::client,
                                            [self = shared_from_this()](beast::error_code e) {
                                                if (self->finished) return;
                                                if (e) return self->finish(e.message());
                                                self->startWebSocket();
                                            });
    }

    void startWebSocket() {
        // The WebSocket stream has its own timers, set just below; the connect deadline left
        // running would cut off a healthy connection.
        tcpLayer().expires_never();
        withStream([this](auto& ws) {
            websocket::stream_base::timeout t{};
            t.handshake_timeout = std::chrono::milliseconds(limits.connectTimeoutMs);
            t.idle_timeout = std::chrono::milliseconds(limits.idleTimeoutMs);
            // Pings keep a quiet but living connection open; a peer that stops answering still
            // runs into the idle timeout.
            t.keep_alive_pings = true;
            ws.set_option(t);
            ws.read_message_max(limits.maxMessageBytes);
            ws.async_handshake(
                hostHeader, target,
                [self = shared_from_this()](beast::error_code e) { self->onHandshake(e); });
        });
    }

    void onHandshake(beast::error_code ec) {
        if (finished) return;
        if (ec) return finish(ec.message());
        open = true;
        // Reading starts first, then frames queued during the connect go out, so whatever `opened`
        // sends comes after them.
        read();
        flush();
        if (handlers.opened) handlers.opened();
    }

    void read() {
        withStream([this](auto& ws) {
            ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                self->onRead(ec);
            });
        });
    }

    void onRead(beast::error_code ec) {
        if (finished) return;
        if (ec) return finish(ec.message());
        // The message is copied out and the buffer emptied before the next read, which would
        // otherwise append to it.
        std::string data = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        bool isText = true;
        // Asked before read() starts again, since the answer belongs to the message just received.
        withStream([&](auto& ws) { isText = ws.got_text(); });
        read();
        if (isText) {
            if (handlers.text) handlers.text(std::move(data));
        } else if (handlers.binary) {
            handlers.binary(std::vector<std::uint8_t>(data.begin(), data.end()));
        }
    }

    // Accepts frames before the connection is open too; they wait in the queue. With the default
    // limit of 1,048,576 bytes and 1,000,000 queued, a frame of 50,000 is refused and the queue
    // stays as it was.
    bool enqueue(bool text, std::string data) {
        if (finished || closing) return false;
        if (queuedBytes + data.size() > limits.maxQueuedBytes) return false;
        queuedBytes += data.size();
        queue.push_back({text, std::move(data)});
        flush();
        return true;
    }

    // Starts the next write if none is in flight, as the stream allows one at a time. Called after
    // each event that may unblock it: a new frame, a finished write, the handshake or a close
    // request. The close frame goes out once the queue is empty.
    void flush() {
        if (!open || writing || finished) return;
        if (queue.empty()) {
            if (closing) sendClose();
            return;
        }
        writing = true;
        withStream([this](auto& ws) {
            // The text or binary mode belongs to the stream, so it is set anew for each frame.
            ws.text(queue.front().text);
            ws.async_write(net::buffer(queue.front().data),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               self->onWrite(ec);
                           });
        });
    }

    void onWrite(beast::error_code ec) {
        writing = false;
        if (finished) return;
        // The frame is removed only now because the write was reading its data until this point.
        queuedBytes -= queue.front().data.size();
        queue.pop_front();
        if (ec) return finish(ec.message());
        flush();
    }

    void sendClose() {
        writing = true;  // the close frame is a write of its own
        withStream([this](auto& ws) {
            ws.async_close(websocket::close_code::normal,
                           [self = shared_from_this()](beast::error_code) {
                               self->writing = false;
                               // The pending read may fail first when the peer answers the close;
                               // whichever comes first gives the reason, and the other call to
                               // finish() does nothing.
                               self->finish("closed");
                           });
        });
    }

    void requestClose() {
        if (finished || closing) return;
        closing = true;
        // Without a finished handshake no close frame can be sent, so the attempt is dropped at
        // once, along with frames still queued.
        if (!open) return finish("closed");
        flush();
    }

    // The single way to a reported end. `finished` is set first, so completions cancelled by the
    // shutdown return without effect.
    void finish(const std::string& why) {
        if (finished) return;
        finished = true;
        open = false;
        shutdownSocket();
        // Moved to a local, so the callback stays alive even if it destroys the connection;
        // clearing the rest releases what the other handlers captured.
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
        // Both streams are absent when TLS set-up failed or open() was never called.
        if (!plainWs && !tlsWs) return;
        tcpLayer().socket().shutdown(tcp::socket::shutdown_both, ignored);
        tcpLayer().socket().close(ignored);
    }
};

WebSocketConnection::WebSocketConnection(WebSocketLoop& loop, Handlers handlers,
                                         WebSocketLimits limits)
    : impl_(std::make_shared<Impl>(loop.impl().ioc, std::move(handlers), limits)) {}

WebSocketConnection::~WebSocketConnection() {
    impl_->abort();
}

void WebSocketConnection::open(const std::string& host, int port, const std::string& target,
                               const WebSocketSecurity& security) {
    impl_->start(host, port, target, security);
}

bool WebSocketConnection::sendText(std::string text) {
    return impl_->enqueue(true, std::move(text));
}

bool WebSocketConnection::sendBinary(std::vector<std::uint8_t> bytes) {
    // Kept in a string so both frame kinds share one queue; zero bytes survive because the length
    // comes from the range.
    return impl_->enqueue(false, std::string(bytes.begin(), bytes.end()));
}

void WebSocketConnection::close() {
    impl_->requestClose();
}

bool WebSocketConnection::isOpen() const {
    // Stays true after close() until the closing is done, although new frames are already refused.
    return impl_->open && !impl_->finished;
}

bool WebSocketConnection::isSecure() const {
    return impl_->tlsWs.has_value();
}

}  // namespace engine
