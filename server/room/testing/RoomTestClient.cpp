/*
 * Turns Boost.Beast's asynchronous WebSocket into calls that block the calling thread. Sends and
 * socket changes are posted to one io thread, which alone touches the socket and its outgoing
 * queue, so neither needs a lock. Incoming frames go the other way: the read loop appends them to
 * a deque under a mutex, and the waiting calls scan that deque and sleep on a condition variable
 * between scans. Replies are paired with requests by "seq", and the session and room operations
 * are built on that pairing.
 */
#include "testing/RoomTestClient.h"

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <future>

namespace kelvora::room::testing {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

// One WebSocket; lives on the client's io thread.
struct Socket : std::enable_shared_from_this<Socket> {
    explicit Socket(net::io_context& io) : ws(io) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    // Binary flag and payload of the messages not yet fully sent; the front one is in flight while
    // `writing` is true.
    std::deque<std::pair<bool, std::string>> out;
    bool writing = false;
    // Set after the handshake; until then write() leaves messages queued.
    bool open = false;
};

}  // namespace

struct RoomTestClient::Impl {
    std::string host;
    std::string port;
    net::io_context io;
    // Keeps io.run() from returning while no socket operation is pending, as before the first
    // open().
    net::executor_work_guard<net::io_context::executor_type> work{io.get_executor()};
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Frame> frames;
    std::shared_ptr<Socket> socket;  // io thread only
    // Atomic, like close_code, because callers read it without taking the mutex.
    std::atomic<bool> open{false};
    std::atomic<int> close_code{0};

    void push(Frame frame) {
        {
            std::lock_guard lock(mutex);
            frames.push_back(std::move(frame));
        }
        changed.notify_all();
    }

    // Each successful read starts the next one, so a connection has one read pending at a time.
    // The handler's copy of `s` keeps the Socket alive after closeSocket() lets go of it.
    void read(const std::shared_ptr<Socket>& s) {
        s->ws.async_read(s->buffer, [this, s](beast::error_code ec, std::size_t) {
            if (ec) {
                // A dropped or replaced socket also fails its pending read, but is no longer the
                // current one. Without this check its late error would mark a newly opened
                // connection as closed.
                if (s == socket) {
                    open = false;
                    close_code = s->ws.reason().code;
                    changed.notify_all();
                }
                s->open = false;
                return;
            }
            Frame f;
            f.binary = !s->ws.got_text();
            f.data = beast::buffers_to_string(s->buffer.data());
            // async_read appends to the buffer, so a payload left here would end up in front of
            // the next one.
            s->buffer.consume(s->buffer.size());
            if (!f.binary) f.json = Json::parse(f.data, nullptr, false);
            // Bad JSON becomes null, which waitFor() skips, while drain() still returns its raw
            // text.
            if (f.json.is_discarded()) f.json = nullptr;
            push(std::move(f));
            read(s);
        });
    }

    // A Beast stream allows one async_write at a time, so a message queued during a write waits
    // for the completion handler to send it.
    void write(const std::shared_ptr<Socket>& s) {
        if (s->writing || s->out.empty() || !s->open) return;
        s->writing = true;
        s->ws.binary(s->out.front().first);
        s->ws.async_write(net::buffer(s->out.front().second),
                          [this, s](beast::error_code ec, std::size_t) {
                              s->writing = false;
                              // Popped only on completion, because net::buffer points into this
                              // string without copying it. Appending to the deque in the meantime
                              // does not move the front element.
                              s->out.pop_front();
                              if (!ec) write(s);
                          });
    }

    // Runs on the io thread. It closes the TCP socket without a WebSocket close frame and leaves
    // already received frames in place for later waits.
    void closeSocket() {
        if (!socket) return;
        beast::error_code ec;
        beast::get_lowest_layer(socket->ws).socket().close(ec);
        socket->open = false;
        socket.reset();
        open = false;
    }

    // Runs fn on the io thread and waits for it.
    template <typename F>
    void onIo(F fn) {
        // The lambda may capture locals by reference because this call blocks until it has run.
        // Calling it from the io thread would deadlock, as the thread would wait for itself.
        std::promise<void> done;
        net::post(io, [&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }
};

RoomTestClient::RoomTestClient(std::string host, unsigned short port)
    : impl_(std::make_unique<Impl>()) {
    impl_->host = std::move(host);
    impl_->port = std::to_string(port);
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

// The socket is closed on its own thread first, then the loop is stopped. The join must come
// before impl_ is destroyed, since the thread is still using impl_->io until run() returns.
RoomTestClient::~RoomTestClient() {
    impl_->onIo([&] { impl_->closeSocket(); });
    impl_->work.reset();
    impl_->io.stop();
    impl_->thread.join();
}

bool RoomTestClient::open(std::chrono::milliseconds timeout) {
    // Shared with the handlers, which may finish after the caller has given up waiting.
    auto result = std::make_shared<std::promise<bool>>();
    auto future = result->get_future();
    net::post(impl_->io, [this, result, timeout] {
        Impl& im = *impl_;
        im.closeSocket();
        // Clears the code of the previous connection so that closeCode() speaks for the new one.
        im.close_code = 0;
        auto s = std::make_shared<Socket>(im.io);
        im.socket = s;
        beast::get_lowest_layer(s->ws).expires_after(timeout);
        // The host must be an IP literal, since no name lookup is done.
        tcp::endpoint endpoint(net::ip::make_address(im.host),
                               static_cast<unsigned short>(std::stoi(im.port)));
        beast::get_lowest_layer(s->ws).async_connect(
            endpoint, [this, s, result](beast::error_code ec) {
                if (ec) return result->set_value(false);
                s->ws.async_handshake(impl_->host + ":" + impl_->port, "/",
                                      [this, s, result](beast::error_code ec) {
                                          if (ec) return result->set_value(false);
                                          // The deadline covered connecting and the handshake;
                                          // left in place, it would also cut off the long-lived
                                          // read that follows.
                                          beast::get_lowest_layer(s->ws).expires_never();
                                          s->open = true;
                                          if (s == impl_->socket) impl_->open = true;
                                          impl_->read(s);
                                          // Sends what was queued while the handshake was still
                                          // running.
                                          impl_->write(s);
                                          result->set_value(true);
                                      });
            });
    });
    // The extra second lets the stream's own deadline report first: with 5s, the caller waits up
    // to 6s.
    if (future.wait_for(timeout + 1s) != std::future_status::ready) return false;
    return future.get();
}

void RoomTestClient::drop() {
    impl_->onIo([&] { impl_->closeSocket(); });
}

bool RoomTestClient::isOpen() const {
    return impl_->open;
}
int RoomTestClient::closeCode() const {
    return impl_->close_code;
}

void RoomTestClient::sendText(const std::string& text) {
    net::post(impl_->io, [this, text] {
        if (auto& s = impl_->socket) {
            s->out.emplace_back(false, text);
            impl_->write(s);
        }
    });
}

void RoomTestClient::sendBinary(const std::string& bytes) {
    net::post(impl_->io, [this, bytes] {
        if (auto& s = impl_->socket) {
            s->out.emplace_back(true, bytes);
            impl_->write(s);
        }
    });
}

// The number keeps rising across reconnects, so a late reply to a request that timed out cannot be
// taken for a newer one; it stays among the kept frames.
Json RoomTestClient::request(Json req, std::chrono::milliseconds timeout) {
    long long seq = ++seq_;
    req["seq"] = seq;
    sendText(req.dump());
    auto reply = waitFor(
        [seq](const Json& j) { return j.is_object() && j.value("seq", -1LL) == seq; }, timeout);
    return reply ? *reply : Json();
}

// Gives -1 for the null Json of a timed-out request, so 0 also proves that the result is an
// object.
static int codeOf(const Json& result) {
    return result.is_object() && result.contains("code") && result["code"].is_number_integer()
               ? result["code"].get<int>()
               : -1;
}

int RoomTestClient::connect(const std::string& user, const std::string& token,
                            const std::string& app_key) {
    if (!isOpen() && !open()) return -1;
    Json r = request({{"op", "connect"}, {"app_key", app_key}, {"user", user}, {"auth", token}});
    if (codeOf(r) == 0) {
        // Stored only on success, for recover() to present on a new socket.
        session_ = r.value("session", "");
        user_ = user;
    }
    return codeOf(r);
}

int RoomTestClient::recover() {
    if (!open()) return -1;
    return codeOf(request({{"op", "recover"}, {"session", session_}}));
}

int RoomTestClient::disconnect() {
    return codeOf(request({{"op", "disconnect"}}));
}

Json RoomTestClient::create(const std::string& name, const std::string& owner, int max_users,
                            const Json& properties) {
    return request({{"op", "create"},
                    {"name", name},
                    {"owner", owner},
                    {"max_users", max_users},
                    {"properties", properties}});
}

Json RoomTestClient::join(const std::string& room) {
    return request({{"op", "join"}, {"room", room}});
}

Json RoomTestClient::joinProperties(const Json& properties) {
    return request({{"op", "join_properties"}, {"properties", properties}});
}

Json RoomTestClient::subscribe(const std::string& room) {
    return request({{"op", "subscribe"}, {"room", room}});
}

// Any non-zero code from join_properties, a timeout included, leads to create. For example, if
// create answers code 0 with room "R1", the client joins "R1", subscribes to it and returns "R1".
std::string RoomTestClient::findOrCreate(const std::string& name, int max_users,
                                         const Json& properties) {
    Json joined = joinProperties(properties);
    if (codeOf(joined) != 0) {
        Json created = create(name, "ludo", max_users, properties);
        if (codeOf(created) != 0) return "";
        joined = join(created.value("room", ""));
        if (codeOf(joined) != 0) return "";
    }
    std::string room = joined.value("room", "");
    return codeOf(subscribe(room)) == 0 ? room : "";
}

void RoomTestClient::chat(const std::string& text) {
    sendText(Json{{"op", "chat"}, {"text", text}}.dump());
}
void RoomTestClient::pause() {
    sendText(R"({"op":"pause"})");
}
void RoomTestClient::resume() {
    sendText(R"({"op":"resume"})");
}

// The predicate runs with the mutex held, so it must not call back into the waiting or draining
// methods. A closed connection does not end the wait early; only a match or the deadline does.
std::optional<Json> RoomTestClient::waitFor(const std::function<bool(const Json&)>& match,
                                            std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(impl_->mutex);
    while (true) {
        for (auto it = impl_->frames.begin(); it != impl_->frames.end(); ++it) {
            if (!it->binary && !it->json.is_null() && match(it->json)) {
                Json found = std::move(it->json);
                impl_->frames.erase(it);
                return found;
            }
        }
        if (impl_->changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: frames may have arrived with the timeout.
            for (auto it = impl_->frames.begin(); it != impl_->frames.end(); ++it)
                if (!it->binary && !it->json.is_null() && match(it->json)) {
                    Json found = std::move(it->json);
                    impl_->frames.erase(it);
                    return found;
                }
            return std::nullopt;
        }
    }
}

std::optional<Json> RoomTestClient::waitChat(const std::string& sender, const std::string& contains,
                                             std::chrono::milliseconds timeout) {
    return waitFor(
        [&](const Json& j) {
            return j.value("op", "") == "chat" &&
                   (sender.empty() || j.value("sender", "") == sender) &&
                   j.value("text", "").find(contains) != std::string::npos;
        },
        timeout);
}

std::optional<std::string> RoomTestClient::waitBinary(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(impl_->mutex);
    for (bool last = false;;) {
        for (auto it = impl_->frames.begin(); it != impl_->frames.end(); ++it)
            if (it->binary) {
                std::string data = std::move(it->data);
                impl_->frames.erase(it);
                return data;
            }
        if (last) return std::nullopt;
        // After a timeout, one last look: the frame may have come with it.
        last = impl_->changed.wait_until(lock, deadline) == std::cv_status::timeout;
    }
}

// A matching frame that was kept before the call also makes this false, and is removed. A true
// result takes the whole quiet period.
bool RoomTestClient::nothing(const std::function<bool(const Json&)>& match,
                             std::chrono::milliseconds quiet) {
    return !waitFor(match, quiet).has_value();
}

std::deque<Frame> RoomTestClient::drain() {
    std::lock_guard lock(impl_->mutex);
    return std::exchange(impl_->frames, {});
}

}  // namespace kelvora::room::testing
