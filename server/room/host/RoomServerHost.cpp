// The only translation unit of the server that includes Boost.Beast's WebSocket code.
#include "host/RoomServerHost.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <future>
#include <iostream>
#include <thread>
#include <unordered_map>

#include "core/EventLoop.h"
#include "host/Failure.h"
#include "host/HttpApiClient.h"

namespace kelvora::room {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

// Sockets bound to the io_context's own executor type: no type-erased executor per operation.
using Socket = net::basic_stream_socket<tcp, net::io_context::executor_type>;

// Timers and posting on the io_context that runs the whole server.
class AsioEventLoop : public EventLoop {
  public:
    explicit AsioEventLoop(net::io_context& io) : io_(io) {}
    void post(std::function<void()> fn) override { net::post(io_, std::move(fn)); }
    TimerId startTimer(std::chrono::milliseconds after, std::function<void()> fn) override {
        TimerId id = next_++;
        auto timer = std::make_unique<net::steady_timer>(io_, after);
        timer->async_wait([this, id, fn = std::move(fn)](beast::error_code ec) {
            if (ec) return fail(ec, "timer");
            timers_.erase(id);
            fn();
        });
        timers_.emplace(id, std::move(timer));
        return id;
    }
    void cancelTimer(TimerId id) override {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->cancel();
        timers_.erase(it);
    }

  private:
    net::io_context& io_;
    std::unordered_map<TimerId, std::unique_ptr<net::steady_timer>> timers_;
    TimerId next_ = 1;
};

// One client WebSocket: a read loop and a queue with one write in flight.
class WsConnection : public Connection, public std::enable_shared_from_this<WsConnection> {
  public:
    WsConnection(Socket socket, ConnectionHandler& handler, std::uint64_t id,
                 const RoomServerSettings& settings)
        : ws_(std::move(socket)), handler_(handler), id_(id), max_queue_(settings.max_queue_bytes) {
        beast::error_code ec;
        ws_.next_layer().set_option(tcp::no_delay(true), ec);
        if (ec) fail(ec, "no delay");
        ws_.read_message_max(settings.max_frame_bytes);
        ws_.auto_fragment(false);
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::seconds(10);
        timeouts.idle_timeout = settings.idle_timeout;
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
    }

    void start() {
        ws_.async_accept([self = shared_from_this()](beast::error_code ec) {
            if (ec) return fail(ec, "handshake");
            self->open_ = true;
            self->handler_.onOpen(*self);
            self->read();
        });
    }

    std::uint64_t id() const override { return id_; }
    void sendText(SharedText text) override { enqueue(false, std::move(text)); }
    void sendBinary(SharedText bytes) override { enqueue(true, std::move(bytes)); }

    void close(int code) override {
        if (close_requested_ || finished_) return;
        close_requested_ = true;
        close_code_ = code;
        if (!writing_) closeNow();
    }

  private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                fail(ec, "read");
                return self->finish();
            }
            bool binary = !self->ws_.got_text();
            std::string data = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            if (self->finished_) return;
            if (binary)
                self->handler_.onBinary(*self, std::move(data));
            else
                self->handler_.onText(*self, std::move(data));
            if (!self->finished_) self->read();
        });
    }

    void enqueue(bool binary, SharedText frame) {
        if (finished_ || close_requested_) return;
        queued_bytes_ += frame->size();
        if (queued_bytes_ > max_queue_) {
            // A client that does not read loses its socket rather than our memory.
            beast::error_code ec;
            ws_.next_layer().close(ec);
            fail(ec, "close of a client that does not read");
            return;
        }
        queue_.emplace_back(binary, std::move(frame));
        if (!writing_) write();
    }

    void write() {
        writing_ = true;
        auto& [binary, frame] = queue_.front();
        ws_.binary(binary);
        ws_.async_write(net::buffer(*frame),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            fail(ec, "write");
                            if (ec || self->finished_) {
                                self->queue_.clear();
                                self->queued_bytes_ = 0;
                                return;
                            }
                            self->queued_bytes_ -= self->queue_.front().second->size();
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) return self->write();
                            if (self->close_requested_) self->closeNow();
                        });
    }

    void closeNow() {
        if (closing_) return;
        closing_ = true;
        ws_.async_close(websocket::close_reason(static_cast<std::uint16_t>(close_code_)),
                        [self = shared_from_this()](beast::error_code ec) { fail(ec, "close"); });
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        if (!writing_) queue_.clear();  // an in-flight write still reads its frame
        if (open_) handler_.onClosed(*this);
    }

    websocket::stream<Socket> ws_;
    beast::flat_buffer buffer_;
    ConnectionHandler& handler_;
    std::uint64_t id_;
    std::size_t max_queue_;
    std::deque<std::pair<bool, SharedText>> queue_;
    std::size_t queued_bytes_ = 0;
    bool open_ = false, writing_ = false, close_requested_ = false, closing_ = false,
         finished_ = false;
    int close_code_ = 1000;
};

}  // namespace

struct RoomServerHost::Impl {
    net::io_context io{1};
    AsioEventLoop loop{io};
    std::unique_ptr<HttpApiClient> api;
    std::unique_ptr<RoomServer> server;
    RoomServerSettings settings;
    tcp::acceptor acceptor{io};
    net::steady_timer accept_pause{io};
    std::thread thread;
    std::uint64_t next_id = 1;
    unsigned short port = 0;  // kept: the acceptor closes on shutdown

    // Stops the loop once the API client has nothing pending, or at the deadline.
    void drainUntil(std::chrono::steady_clock::time_point deadline) {
        if (api->pending() == 0 || std::chrono::steady_clock::now() >= deadline) {
            io.stop();
            return;
        }
        loop.startTimer(std::chrono::milliseconds(50), [this, deadline] { drainUntil(deadline); });
    }

    // One line of counts now and then, for whoever watches the log.
    void logStats() {
        if (settings.stats_log.count() <= 0) return;
        loop.startTimer(settings.stats_log, [this] {
            auto st = server->stats();
            std::cerr << "kelvora-room: " << st.connections << " connections, " << st.sessions
                      << " sessions, " << st.rooms << " rooms\n";
            logStats();
        });
    }

    void accept() {
        auto socket = std::make_shared<Socket>(io.get_executor());
        acceptor.async_accept(*socket, [this, socket](beast::error_code ec) {
            if (ec == net::error::operation_aborted) return;  // the listener closed
            if (ec) {
                // Out of descriptors and the like: back off instead of spinning.
                fail(ec, "accept");
                accept_pause.expires_after(std::chrono::milliseconds(100));
                accept_pause.async_wait([this](beast::error_code e) {
                    if (e) return fail(e, "accept pause");
                    accept();
                });
                return;
            }
            std::make_shared<WsConnection>(std::move(*socket), *server, next_id++, settings)
                ->start();
            accept();
        });
    }
};

RoomServerHost::RoomServerHost(RoomServerSettings settings, RoomGameFactory factory)
    : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    impl_->api = std::make_unique<HttpApiClient>(impl_->io, settings.api_url, settings.server_key);
    impl_->server =
        std::make_unique<RoomServer>(settings, impl_->loop, *impl_->api, std::move(factory));
    beast::error_code ec;
    tcp::endpoint endpoint(net::ip::make_address(settings.bind, ec), settings.port);
    if (ec) throw std::runtime_error("bad bind address " + settings.bind);
    auto& a = impl_->acceptor;
    a.open(endpoint.protocol(), ec);
    if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + settings.bind + ":" +
                                 std::to_string(settings.port) + ": " + ec.message());
    impl_->port = a.local_endpoint().port();
    impl_->accept();
    impl_->logStats();
}

RoomServerHost::~RoomServerHost() {
    stop();
    beast::error_code ec;
    impl_->acceptor.close(ec);
    impl_->server.reset();
}

unsigned short RoomServerHost::port() const {
    return impl_->port;
}

void RoomServerHost::run() {
    auto guard = net::make_work_guard(impl_->io);
    impl_->io.run();
}

void RoomServerHost::start() {
    impl_->thread = std::thread([this] { run(); });
}

void RoomServerHost::stop() {
    impl_->io.stop();
    if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id())
        impl_->thread.join();
}

void RoomServerHost::runStartHooks(std::vector<ServerStartHook> hooks) {
    net::post(impl_->io, [this, hooks = std::move(hooks)] { impl_->server->runStartHooks(hooks); });
}

void RoomServerHost::shutdown(std::chrono::milliseconds grace) {
    net::post(impl_->io, [this, grace] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
        impl_->server->serverStopping();
        impl_->drainUntil(std::chrono::steady_clock::now() + grace);
    });
}

RoomServer::Stats RoomServerHost::stats() {
    std::promise<RoomServer::Stats> promise;
    auto future = promise.get_future();
    net::post(impl_->io, [&] { promise.set_value(impl_->server->stats()); });
    return future.get();
}

}  // namespace kelvora::room
