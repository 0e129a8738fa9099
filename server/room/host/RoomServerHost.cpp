/*
 * Runs the room server on one or more event loops, each with its own thread, API client,
 * RoomServer and ClientLoop, joined by one directory and, if configured, a Redis cluster. The
 * constructor builds and links the loops, binds the port and queues the first accept, but nothing
 * is served until run() or start(). The first loop accepts connections and deals them out in turn.
 * Work for another loop's objects is posted to that loop, which is why they need few locks; the
 * log's counts are read across threads. shutdown() lets pending work drain, while stop() ends the
 * loops at once.
 */
#include "host/RoomServerHost.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "cluster/ClusterNode.h"
#include "core/EventLoop.h"
#include "core/ServerDirectory.h"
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
    // The timer table has no lock: call this on the loop's thread, or before the loop runs.
    TimerId startTimer(std::chrono::milliseconds after, std::function<void()> fn) override {
        // Ids are not reused, so a stale id cannot cancel a newer timer.
        TimerId id = next_++;
        auto timer = std::make_unique<net::steady_timer>(io_, after);
        timer->async_wait([this, id, fn = std::move(fn)](error_code ec) {
            if (ec) return fail(ec, "timer");
            // Removed before the call, so `fn` may start timers or cancel its own id without harm.
            timers_.erase(id);
            fn();
        });
        timers_.emplace(id, std::move(timer));
        return id;
    }
    // An id that has fired or was cancelled already is ignored.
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
        // OpenSSL queues its errors per thread. The first one becomes the message, and the rest
        // are cleared so that no later operation reports them as its own.
        char reason[256] = "";
        ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
        ERR_clear_error();
        throw std::runtime_error(what + ": " + reason);
    };
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_num_tickets(native, 0);  // sessions are not resumed: nothing to hand out
    if (SSL_CTX_use_certificate_chain_file(native, s.tls_certificate.c_str()) != 1)
        refuse("cannot use the certificate " + s.tls_certificate);
    // The key is loaded after the certificate, so the pair can be compared below, at startup and
    // not at the first handshake.
    if (SSL_CTX_use_PrivateKey_file(native, s.tls_key.c_str(), SSL_FILETYPE_PEM) != 1)
        refuse("cannot use the key " + s.tls_key);
    if (SSL_CTX_check_private_key(native) != 1)
        refuse("the key does not belong to the certificate");
    return ctx;
}

}  // namespace

struct RoomServerHost::Impl {
    // One event loop and its thread: the connections, rooms and sessions placed on it.
    struct Loop {
        // Declared first and so destroyed last: the members below use it. The hint 1 says that one
        // thread runs it.
        net::io_context io{1};
        AsioEventLoop loop{io};
        std::unique_ptr<HttpApiClient> api;
        // After `api`, which it is given by reference, so it is destroyed before it.
        std::unique_ptr<RoomServer> server;
        std::unique_ptr<ClientLoop> clients;
        std::thread thread;
        // Counts for the log, taken on the loop now and then.
        std::atomic<std::size_t> connections{0}, sessions{0}, rooms{0};
    };

    RoomServerSettings settings;
    std::unique_ptr<ServerDirectory> directory;
    // Filled in the constructor and not resized afterwards, because posted handlers hold
    // references to its elements.
    std::vector<std::unique_ptr<Loop>> loops;  // the first one also accepts
    std::unique_ptr<net::ssl::context> tls;    // null: plain TCP
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<net::steady_timer> accept_pause;
    std::unique_ptr<ClusterNode> cluster;  // with --redis; gone before the loops
    // Used by start() only; run() works on the caller's thread.
    std::thread thread;
    // This and next_loop belong to accept() on the first loop, so they need no lock.
    std::uint64_t next_id = 1;
    std::size_t next_loop = 0;
    unsigned short port = 0;  // kept: the acceptor closes on shutdown

    Loop& first() { return *loops.front(); }

    // Stops a loop once its API client has nothing pending (nor a booking waiting for the
    // cluster's word that its room is still this node's), or at the deadline.
    void drainUntil(Loop& l, std::chrono::steady_clock::time_point deadline) {
        // Checked every 50 ms, so a grace of 1000 ms allows about 20 checks. A deadline already
        // past stops the loop at the first one, whatever is pending.
        bool idle = l.api->pending() == 0 && l.server->homeChecksPending() == 0;
        if (idle || std::chrono::steady_clock::now() >= deadline) {
            l.io.stop();
            return;
        }
        l.loop.startTimer(std::chrono::milliseconds(50),
                          [this, &l, deadline] { drainUntil(l, deadline); });
    }

    // One line of counts now and then, for whoever watches the log: every loop takes its
    // own counts, the first one adds them up.
    void logStats(Loop& l) {
        // A zero or negative period turns the line off for good, since each run starts the next
        // timer.
        if (settings.stats_log.count() <= 0) return;
        l.loop.startTimer(settings.stats_log, [this, &l] {
            auto st = l.server->stats();
            // Atomic, because the first loop reads them from its own thread. The other loops'
            // numbers may be up to about one period old.
            l.connections = st.connections;
            l.sessions = st.sessions;
            l.rooms = st.rooms;
            if (&l == &first()) {
                std::size_t c = 0, s = 0, r = 0;
                std::uint64_t reads = 0, writes = 0, calls = 0, in = 0, out = 0;
                for (auto& each : loops) {
                    c += each->connections, s += each->sessions, r += each->rooms;
                    const auto& n = each->clients->counters();
                    reads += n.reads.get(), writes += n.writes.get();
                    calls += n.write_calls.get();
                    in += n.messages_in.get(), out += n.frames_out.get();
                }
                std::cerr << "kelvora-room: " << c << " connections, " << s << " sessions, " << r
                          << " rooms; since start " << reads << " reads, " << writes
                          << " writes in " << calls << " system calls, " << in << " messages in, "
                          << out << " frames out\n";
            }
            logStats(l);
        });
    }

    // Takes every connection waiting, then waits for the next: one wake-up per burst of joins.
    // New connections go to the loops in turn; a session's connection moves on to its room's.
    void accept() {
        acceptor->async_wait(tcp::acceptor::wait_read, [this](error_code ec) {
            if (ec == net::error::operation_aborted || !acceptor->is_open()) return;  // closed
            // The acceptor is non-blocking, so the loop ends with would_block when the queue is
            // empty: ten joins at once cost one wait and eleven accept calls.
            for (;;) {
                Loop& to = *loops[next_loop];
                // Made on the target loop's io_context from the start, as a socket stays bound to
                // its executor.
                ClientStream::Socket socket(to.io.get_executor());
                acceptor->accept(socket, ec);
                if (ec == net::error::would_block || ec == net::error::try_again) break;
                if (ec) {
                    // Out of descriptors and the like: back off instead of spinning.
                    fail(ec, "accept");
                    // Returning below skips the accept() at the end; the timer calls it instead,
                    // so there is one wait at a time.
                    accept_pause->expires_after(std::chrono::milliseconds(100));
                    accept_pause->async_wait([this](error_code e) {
                        if (e) return fail(e, "accept pause");
                        accept();
                    });
                    return;
                }
                // Moves on only after a successful accept: three loops are used as 0, 1, 2, 0.
                next_loop = (next_loop + 1) % loops.size();
                std::uint64_t id = next_id++;
                if (&to == &first()) {
                    adopt(to, std::move(socket), id);
                } else {
                    // The ClientLoop is touched on its own thread only, so the socket travels
                    // there inside the handler.
                    net::post(to.io, [this, &to, id, socket = std::move(socket)]() mutable {
                        adopt(to, std::move(socket), id);
                    });
                }
            }
            accept();
        });
    }

    void adopt(Loop& l, ClientStream::Socket socket, std::uint64_t id) {
        l.clients->adopt(
            tls ? ClientStream(std::move(socket), *tls) : ClientStream(std::move(socket)), id);
    }

    // Runs `fn(loop)` on every loop and waits for all of them.
    template <typename Fn>
    void onEveryLoop(Fn fn) {
        // The loops must be running and the caller must not be on one of them, or the wait never
        // ends. `fn` may run on several threads at the same time; it is held by reference, which
        // the wait below makes valid.
        std::vector<std::future<void>> done;
        for (auto& l : loops) {
            // Shared with the handler, so the promise outlives set_value() even if the waiting
            // side wakes first.
            auto promise = std::make_shared<std::promise<void>>();
            done.push_back(promise->get_future());
            net::post(l->io, [&fn, &l, promise] {
                fn(*l);
                promise->set_value();
            });
        }
        for (auto& d : done) d.get();
    }
};

// The cores this process may run on.
std::size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores in the process's affinity mask, not the machine's: pinned to 4 of 16, it
    // gives 4. If the mask cannot be read, one loop is used.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

RoomServerHost::RoomServerHost(RoomServerSettings settings, RoomGameFactory factory)
    : impl_(std::make_unique<Impl>()) {
    auto& m = *impl_;
    m.settings = settings;
    // Either path alone turns TLS on, so half a pair ends in an exception and not in a server that
    // quietly speaks plain TCP.
    if (!settings.tls_certificate.empty() || !settings.tls_key.empty()) m.tls = serverTls(settings);
    // A setting of 0 means one loop for each usable core.
    std::size_t count = settings.threads > 0 ? settings.threads : usableCores();
    if (m.tls && count > 1) {
        // A TLS stream is tied to the loop that accepted it and cannot follow its room.
        std::cerr << "kelvora-room: with TLS the server runs one event loop\n";
        count = 1;
    }
    m.directory = std::make_unique<ServerDirectory>(count);
    auto client_loops = std::make_shared<std::vector<ClientLoop*>>();
    for (std::size_t i = 0; i < count; ++i) {
        auto l = std::make_unique<Impl::Loop>();
        l->api = std::make_unique<HttpApiClient>(l->io, settings.api_url, settings.server_key);
        l->server =
            std::make_unique<RoomServer>(settings, l->loop, *l->api, factory, m.directory.get(), i);
        l->clients = std::make_unique<ClientLoop>(l->io, m.settings, *l->server);
        client_loops->push_back(l->clients.get());
        m.loops.push_back(std::move(l));
    }
    // A second pass, because each ClientLoop gets the list of all of them, which is complete only
    // now.
    for (auto& l : m.loops) l->clients->link(client_loops);

    m.acceptor = std::make_unique<tcp::acceptor>(m.first().io);
    m.accept_pause = std::make_unique<net::steady_timer>(m.first().io);
    error_code ec;
    tcp::endpoint endpoint(net::ip::make_address(settings.bind, ec), settings.port);
    if (ec) throw std::runtime_error("bad bind address " + settings.bind);
    auto& a = *m.acceptor;
    a.open(endpoint.protocol(), ec);
    // Each step runs only if the one before succeeded, so `ec` keeps the first failure for the
    // message. Address reuse lets a restarted server bind while old connections are still in
    // TIME_WAIT.
    if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + settings.bind + ":" +
                                 std::to_string(settings.port) + ": " + ec.message());
    // accept() relies on this: a blocking accept would hold up the first loop once the queue was
    // empty.
    a.non_blocking(true, ec);
    // Asked of the socket, because with port 0 the system picks the number. The cluster settings
    // below need the real one.
    m.port = a.local_endpoint().port();
    if (!settings.redis.empty()) {
        ClusterSettings cluster{
            settings.redis, settings.node,
            settings.game,  settings.public_host.empty() ? settings.bind : settings.public_host,
            m.port,         m.tls != nullptr};
        cluster.settle_dead_after = settings.settle_dead_node;
        cluster.redis_password = settings.redis_password;
        cluster.takeover_after = settings.takeover;
        cluster.snapshot_key = ClusterNode::snapshotKeyFrom(settings.server_key);
        cluster.relay_hold = settings.relay_hold;
        m.cluster = std::make_unique<ClusterNode>(std::move(cluster), *m.directory);
        m.directory->mirrorTo(m.cluster.get());
        // No loop runs yet, so the servers can be set up from this thread without posting.
        for (auto& l : m.loops) {
            l->server->setCluster(m.cluster.get());
            l->server->shared().get<ClusterServices>() = {m.cluster.get(), &l->loop};
        }
        // No answer from Redis within the wait is only logged, and startup goes on.
        if (!m.cluster->start(std::chrono::seconds(2)))
            std::cerr << "kelvora-room: Redis at " << m.cluster->redisUrl()
                      << " does not answer yet; node " << settings.node
                      << " serves its own clients until it does\n";
    }
    // Only registers the wait; connections queue in the kernel until the first loop runs.
    m.accept();
    for (auto& l : m.loops) m.logStats(*l);
}

// The loops are stopped first, so that no handler runs during the teardown. If the caller used
// run() itself, it must have returned by now. The servers then go while all the loops and the
// directory still exist.
RoomServerHost::~RoomServerHost() {
    stop();
    error_code ec;
    impl_->acceptor->close(ec);
    if (impl_->cluster) impl_->cluster->stop();
    for (auto& l : impl_->loops) l->server.reset();
}

unsigned short RoomServerHost::port() const {
    return impl_->port;
}

std::size_t RoomServerHost::threads() const {
    return impl_->loops.size();
}

// Blocks until every loop has stopped. The first loop runs on the calling thread, the others on
// threads of their own.
void RoomServerHost::run() {
    auto& loops = impl_->loops;
    for (std::size_t i = 1; i < loops.size(); ++i) {
        auto& io = loops[i]->io;
        loops[i]->thread = std::thread([&io] {
            // Without the guard run() would return as soon as the loop had nothing to do, and
            // later posts to it would never be handled. stop() ends the loop all the same.
            auto guard = net::make_work_guard(io);
            io.run();
        });
    }
    {
        auto guard = net::make_work_guard(impl_->first().io);
        impl_->first().io.run();
    }
    for (std::size_t i = 1; i < loops.size(); ++i)
        if (loops[i]->thread.joinable()) loops[i]->thread.join();
}

void RoomServerHost::start() {
    impl_->thread = std::thread([this] { run(); });
}

void RoomServerHost::stop() {
    // May be called from any thread. Handlers still queued are not run, so use shutdown() first
    // for a gentle end.
    for (auto& l : impl_->loops) l->io.stop();
    // A thread cannot join itself: called from the first loop, this only signals the stop.
    if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id())
        impl_->thread.join();
}

void RoomServerHost::runStartHooks(std::vector<ServerStartHook> hooks) {
    // Each loop gets its own copy of the hooks. Posted before run(), they wait in the queue until
    // the loop starts.
    for (auto& l : impl_->loops) net::post(l->io, [&l, hooks] { l->server->runStartHooks(hooks); });
}

void RoomServerHost::shutdown(std::chrono::milliseconds grace) {
    // One point in time for all loops, fixed before posting, so a busy loop gets no extra grace.
    // The call itself returns at once.
    auto deadline = std::chrono::steady_clock::now() + grace;
    // The acceptor is used on the first loop's thread, so it is closed there.
    net::post(impl_->first().io, [this] {
        error_code ec;
        impl_->acceptor->close(ec);
    });
    for (auto& l : impl_->loops) {
        net::post(l->io, [this, &l, deadline] {
            // Before the first drain check, so that API requests the server makes while stopping
            // are waited for too.
            l->server->serverStopping();
            impl_->drainUntil(*l, deadline);
        });
    }
}

RoomServer::Stats RoomServerHost::stats() {
    std::mutex mutex;
    RoomServer::Stats sum;
    // Waits for every loop, with the conditions of onEveryLoop(). The lock is needed because the
    // loops add to `sum` in parallel.
    impl_->onEveryLoop([&](Impl::Loop& l) {
        auto st = l.server->stats();
        std::lock_guard lock(mutex);
        sum.connections += st.connections;
        sum.sessions += st.sessions;
        sum.rooms += st.rooms;
    });
    return sum;
}

}  // namespace kelvora::room
