#include "host/RoomServerHost.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <future>
#include <iostream>
#include <thread>
#include <unordered_map>

#include "core/EventLoop.h"
#include "host/Failure.h"
#include "host/HttpApiClient.h"
#include "host/WebSocketConnection.h"

namespace kelvora::room {
namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// Timers and posting on the io_context that runs the whole server.
class AsioEventLoop : public EventLoop {
  public:
    explicit AsioEventLoop(net::io_context& io) : io_(io) {}
    void post(std::function<void()> fn) override { net::post(io_, std::move(fn)); }
    TimerId startTimer(std::chrono::milliseconds after, std::function<void()> fn) override {
        TimerId id = next_++;
        auto timer = std::make_unique<net::steady_timer>(io_, after);
        timer->async_wait([this, id, fn = std::move(fn)](error_code ec) {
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

// The TLS side of every client stream when the server has a certificate: TLS 1.2 or later,
// the certificate chain and key from PEM files. Throws when they cannot be used.
std::unique_ptr<net::ssl::context> serverTls(const RoomServerSettings& s) {
    auto ctx = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    SSL_CTX* native = ctx->native_handle();
    auto refuse = [](const std::string& what) {
        char reason[256] = "";
        ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
        ERR_clear_error();
        throw std::runtime_error(what + ": " + reason);
    };
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_num_tickets(native, 0);  // sessions are not resumed: nothing to hand out
    if (SSL_CTX_use_certificate_chain_file(native, s.tls_certificate.c_str()) != 1)
        refuse("cannot use the certificate " + s.tls_certificate);
    if (SSL_CTX_use_PrivateKey_file(native, s.tls_key.c_str(), SSL_FILETYPE_PEM) != 1)
        refuse("cannot use the key " + s.tls_key);
    if (SSL_CTX_check_private_key(native) != 1)
        refuse("the key does not belong to the certificate");
    return ctx;
}

}  // namespace

struct RoomServerHost::Impl {
    net::io_context io{1};
    AsioEventLoop loop{io};
    std::unique_ptr<HttpApiClient> api;
    std::unique_ptr<RoomServer> server;
    RoomServerSettings settings;
    std::unique_ptr<ClientLoop> clients;
    std::unique_ptr<net::ssl::context> tls;  // null: plain TCP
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
            const auto& io_count = clients->counters();
            std::cerr << "kelvora-room: " << st.connections << " connections, " << st.sessions
                      << " sessions, " << st.rooms << " rooms; since start " << io_count.reads
                      << " reads, " << io_count.writes << " writes, " << io_count.messages_in
                      << " messages in, " << io_count.frames_out << " frames out\n";
            logStats();
        });
    }

    // Takes every connection waiting, then waits for the next: one wake-up per burst of joins.
    void accept() {
        acceptor.async_wait(tcp::acceptor::wait_read, [this](error_code ec) {
            if (ec == net::error::operation_aborted || !acceptor.is_open()) return;  // closed
            for (;;) {
                ClientStream::Socket socket(io.get_executor());
                acceptor.accept(socket, ec);
                if (ec == net::error::would_block || ec == net::error::try_again) break;
                if (ec) {
                    // Out of descriptors and the like: back off instead of spinning.
                    fail(ec, "accept");
                    accept_pause.expires_after(std::chrono::milliseconds(100));
                    accept_pause.async_wait([this](error_code e) {
                        if (e) return fail(e, "accept pause");
                        accept();
                    });
                    return;
                }
                clients->adopt(
                    tls ? ClientStream(std::move(socket), *tls) : ClientStream(std::move(socket)),
                    *server, next_id++);
            }
            accept();
        });
    }
};

RoomServerHost::RoomServerHost(RoomServerSettings settings, RoomGameFactory factory)
    : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    if (!settings.tls_certificate.empty() || !settings.tls_key.empty())
        impl_->tls = serverTls(settings);
    impl_->api = std::make_unique<HttpApiClient>(impl_->io, settings.api_url, settings.server_key);
    impl_->server =
        std::make_unique<RoomServer>(settings, impl_->loop, *impl_->api, std::move(factory));
    error_code ec;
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
    a.non_blocking(true, ec);
    impl_->port = a.local_endpoint().port();
    impl_->clients = std::make_unique<ClientLoop>(impl_->io, impl_->settings);
    impl_->accept();
    impl_->logStats();
}

RoomServerHost::~RoomServerHost() {
    stop();
    error_code ec;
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
        error_code ec;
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
