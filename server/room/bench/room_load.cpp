// Load tool for a room server on loopback: N clients sign in, sit in rooms of K, and chat at a
// fixed rate; reports connected clients, messages per second and own-echo latency.
// It also serves the account service the room server verifies tokens with (any "T<id>").
#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <deque>
#include <future>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/FakeApiServer.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

namespace {

// Drives a chat load over WebSocket and measures how fast a client's own messages come back. The
// main thread deals whole rooms out to workers, each an io_context run by one thread, and the
// clients of a room move through connect, create or join, and subscribe by answering server
// frames. Once setup settles, timers send chats stamped with their send time, so an echo yields
// its latency without a table of pending messages. Counters belong to the worker's thread and are
// read through tasks posted there; atomics carry the setup counts and the sending flag across
// threads.
struct Options {
    unsigned short port = 8491;
    unsigned short api_port = 0;
    std::string server_key = "bench-server-key";
    int clients = 1000;
    int room_size = 4;
    double rate = 1.0;  // chat messages per client per second
    int seconds = 20;
    int warmup = 3;
    int threads = 4;
    int setup_seconds = 180;
    int concurrency = 256;   // clients setting up at once per worker
    bool busy_poll = false;  // workers spin instead of sleeping: the server then does not pay
                             // for waking them, as it would not for clients on other machines
};

std::atomic<int> g_ready{0};
std::atomic<int> g_failed{0};
std::atomic<bool> g_sending{false};
// Not atomic: main sets it before posting the tasks that start the sending, and a client reads it
// only on an echo of its own chat, which comes after that post.
Clock::time_point g_measure_from;

struct Stats {
    long long connected = 0, sent = 0, echoes = 0, delivered = 0, errors = 0;
    std::vector<std::uint32_t> latency_us;
};

class Client;

// A room's worth of clients; the first creates the room, the others join it by id.
struct Group {
    // Empty until the server has answered the create; joiners read that as "not yet" and queue in
    // waiting.
    std::string room;
    std::vector<std::shared_ptr<Client>> waiting;
};

// Its io_context has one thread, so the stats, the setup counters and the groups of its clients
// need no lock. Code on another thread must post to io to touch them.
struct Worker {
    net::io_context io{1};
    Stats stats;
    std::vector<std::shared_ptr<Client>> clients;
    // Index of the first client not yet started; clients before it have been started once.
    std::size_t next = 0;
    // Clients started but not yet ready or failed, kept at or below the concurrency option by
    // startMore.
    int in_setup = 0;
    const Options* options = nullptr;
    void startMore();
};

class Client : public std::enable_shared_from_this<Client> {
  public:
    Client(Worker& worker, int index, Group& group, bool leader)
        : worker_(worker),
          ws_(worker.io),
          timer_(worker.io),
          index_(index),
          user_(std::to_string(100000 + index)),
          group_(group),
          leader_(leader) {}

    void start() {
        auto& sock = beast::get_lowest_layer(ws_).socket();
        beast::error_code ec;
        sock.open(tcp::v4(), ec);
        // Spread source addresses so the ephemeral ports of one address are not the limit.
        sock.bind(tcp::endpoint(
                      net::ip::make_address_v4(0x7F000002u + static_cast<unsigned>(index_ % 8)), 0),
                  ec);
        sock.set_option(tcp::no_delay(true), ec);
        tcp::endpoint server(net::ip::make_address("127.0.0.1"), worker_.options->port);
        // The handlers hold a shared_ptr to the client, which keeps it alive while an operation is
        // pending.
        beast::get_lowest_layer(ws_).async_connect(
            server, [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->fail();
                self->ws_.async_handshake("127.0.0.1", "/", [self](beast::error_code ec) {
                    if (ec) return self->fail();
                    // Must come before the send below, because send drops text while the
                    // connection is not open.
                    self->open_ = true;
                    self->read();
                    self->send(Json{{"op", "connect"},
                                    {"app_key", ""},
                                    {"user", self->user_},
                                    {"auth", "T" + self->user_}}
                                   .dump());
                });
            });
    }

    void joinRoom() { send(Json{{"op", "join"}, {"room", group_.room}}.dump()); }

    // Starts the client at a random point within one period, so the clients do not all send at the
    // same instant. At a rate of 4 the first chat goes out within 0.25 s, and later ones follow
    // 0.25 s apart.
    void beginSending(std::mt19937& rng) {
        double period = 1.0 / worker_.options->rate;
        std::uniform_real_distribution<double> phase(0, period);
        schedule(std::chrono::duration<double>(phase(rng)));
    }

    void stopSending() { timer_.cancel(); }

  private:
    void schedule(std::chrono::duration<double> after) {
        timer_.expires_after(std::chrono::duration_cast<Clock::duration>(after));
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            // The flag also stops a handler that was already queued when the timer was cancelled,
            // since cancelling no longer reaches it.
            if (ec || !g_sending) return;
            auto now = Clock::now();
            long long t =
                std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch())
                    .count();
            // The text is "b " and the steady clock in microseconds. Sender and receiver are the
            // same process, so onFrame can subtract this stamp from its own clock.
            self->send(R"({"op":"chat","text":"b )" + std::to_string(t) + "\"}");
            ++self->worker_.stats.sent;
            self->schedule(std::chrono::duration<double>(1.0 / self->worker_.options->rate));
        });
    }

    // Ends setup as a failure and passes the free slot to the next client. After setup it does
    // nothing, so a connection lost later neither changes the counts nor gives the slot back
    // twice.
    void fail() {
        if (done_setup_) return;
        done_setup_ = true;
        ++worker_.stats.errors;
        ++g_failed;
        --worker_.in_setup;
        worker_.startMore();
    }

    // Reached when the subscription is confirmed; like fail, it settles the client once and lets
    // another begin.
    void ready() {
        if (done_setup_) return;
        done_setup_ = true;
        ++g_ready;
        --worker_.in_setup;
        worker_.startMore();
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->open_ = false;
                return self->fail();
            }
            // Copied out so that the buffer can be emptied before the frame is handled. The next
            // read starts only after that, as a WebSocket stream allows one read at a time.
            std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            self->onFrame(text);
            self->read();
        });
    }

    void onFrame(const std::string& text) {
        // The hot path: chat echoes, recognised without a full parse.
        if (text.rfind(R"({"op":"chat")", 0) == 0) {
            ++worker_.stats.delivered;
            auto mark = text.find(R"("sender":")");
            // 10 is the length of "sender":" with its quotes. The check for the closing quote
            // keeps user 100001 from matching a longer id such as 1000012.
            if (mark != std::string::npos && text.compare(mark + 10, user_.size(), user_) == 0 &&
                text[mark + 10 + user_.size()] == '"') {
                auto b = text.find("\"b ", mark);
                if (b == std::string::npos) return;
                // Skips the quote, the b and the space; atoll stops at the quote after the digits.
                long long sent = std::atoll(text.c_str() + b + 3);
                auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                               Clock::now().time_since_epoch())
                               .count();
                auto sent_at = Clock::time_point(std::chrono::microseconds(sent));
                ++worker_.stats.echoes;
                // Judged by send time, not arrival: a chat sent during warmup adds no sample even
                // if its echo arrives after warmup has ended.
                if (sent_at >= g_measure_from)
                    worker_.stats.latency_us.push_back(
                        static_cast<std::uint32_t>(std::max(0LL, now - sent)));
            }
            return;
        }
        // Parsing with exceptions off turns malformed text into a discarded value, which is not an
        // object and is dropped on the next line.
        Json j = Json::parse(text, nullptr, false);
        if (!j.is_object()) return;
        std::string op = j.value("op", "");
        // A reply without a code reads as -1 and so counts as a failure in the steps below.
        int code = j.value("code", -1);
        if (op == "connect_result") {
            if (code != 0) return fail();
            ++worker_.stats.connected;
            // The leader creates the room. The others may be connected before or after the room id
            // is known, so they either join at once or wait for the leader's room_created to send
            // their join.
            if (leader_) {
                Json props{{"GameType", 4},
                           {"GAME_ENTRY", 0},
                           {"GAME_PRICE", 0},
                           {"UserLimit", std::to_string(worker_.options->room_size)},
                           {"DOMAIN", ""}};
                send(Json{{"op", "create"},
                          {"name", "private"},
                          {"owner", "bench"},
                          {"max_users", worker_.options->room_size},
                          {"properties", props}}
                         .dump());
            } else if (!group_.room.empty()) {
                joinRoom();
            } else {
                group_.waiting.push_back(shared_from_this());
            }
        } else if (op == "room_created") {
            if (code != 0) return fail();
            group_.room = j.value("room", "");
            // Creating does not seat the leader here; it joins by id like the rest, then the
            // clients that were waiting follow.
            joinRoom();
            for (auto& c : group_.waiting) c->joinRoom();
            group_.waiting.clear();
        } else if (op == "room_joined") {
            if (code != 0) return fail();
            send(Json{{"op", "subscribe"}, {"room", group_.room}}.dump());
        } else if (op == "room_subscribed") {
            if (code != 0) return fail();
            ready();
        } else if (op == "error") {
            // Counted without ending setup; a client still setting up stays in its slot.
            ++worker_.stats.errors;
        }
    }

    // Queues the text and starts a write if none is running, because a WebSocket stream allows one
    // write at a time. Text sent while closed is dropped.
    void send(std::string text) {
        if (!open_) return;
        out_.push_back(std::move(text));
        if (!writing_) write();
    }

    void write() {
        writing_ = true;
        // The buffer points into the front string, which must stay put until the handler pops it.
        // Appending to a deque does not move its elements, so send may add more meanwhile.
        ws_.async_write(net::buffer(out_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            self->out_.pop_front();
                            self->writing_ = false;
                            if (ec) return;
                            if (!self->out_.empty()) self->write();
                        });
    }

    Worker& worker_;
    websocket::stream<beast::tcp_stream> ws_;
    net::steady_timer timer_;
    beast::flat_buffer buffer_;
    // The front entry is the one being written while writing_ is set.
    std::deque<std::string> out_;
    // done_setup_ is set once, by whichever of ready or fail comes first.
    bool writing_ = false, open_ = false, done_setup_ = false;
    int index_;
    std::string user_;
    // Shared with the room's other clients, all on the same worker; main owns it and keeps its
    // address fixed.
    Group& group_;
    bool leader_;
};

// Fills the free setup slots, first from the task main posts and then each time a client settles.
// The limit is per worker: 256 slots on 4 threads allow 1024 clients at once.
void Worker::startMore() {
    while (in_setup < options->concurrency && next < clients.size()) {
        ++in_setup;
        clients[next++]->start();
    }
}

// Takes the sample at rank p * (n - 1), rounded down: for 1000 samples p99 is index 989, and p =
// 1.0 gives the largest. It reorders the vector, and returns -1 when there are no samples.
long long percentile(std::vector<std::uint32_t>& v, double p) {
    if (v.empty()) return -1;
    std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--port")
            o.port = static_cast<unsigned short>(std::stoi(v));
        else if (a == "--api-port")
            o.api_port = static_cast<unsigned short>(std::stoi(v));
        else if (a == "--server-key")
            o.server_key = v;
        else if (a == "--clients")
            o.clients = std::stoi(v);
        else if (a == "--room-size")
            o.room_size = std::stoi(v);
        else if (a == "--rate")
            o.rate = std::stod(v);
        else if (a == "--seconds")
            o.seconds = std::stoi(v);
        else if (a == "--warmup")
            o.warmup = std::stoi(v);
        else if (a == "--threads")
            o.threads = std::stoi(v);
        else if (a == "--setup-seconds")
            o.setup_seconds = std::stoi(v);
        else if (a == "--busy-poll")
            o.busy_poll = v == "1";
        else {
            std::cerr << "unknown option " << a << '\n';
            return 2;
        }
    }
    // Set up before the workers start, since the connects they send carry tokens the room server
    // checks with this service.
    kelvora::room::testing::FakeApiServer api(o.server_key, o.api_port);
    api.acceptAnyToken(true);

    // Whole rooms per worker, so a room's clients share a thread.
    int groups = (o.clients + o.room_size - 1) / o.room_size;
    std::vector<std::unique_ptr<Worker>> workers;
    // Held by pointer because clients keep references to their group and worker, which must not
    // move as these vectors grow.
    std::vector<std::unique_ptr<Group>> all_groups;
    for (int t = 0; t < o.threads; ++t) {
        workers.push_back(std::make_unique<Worker>());
        workers.back()->options = &o;
    }
    for (int g = 0; g < groups; ++g) {
        all_groups.push_back(std::make_unique<Group>());
        Worker& w = *workers[static_cast<std::size_t>(g % o.threads)];
        for (int k = 0; k < o.room_size; ++k) {
            int index = g * o.room_size + k;
            if (index >= o.clients) break;
            w.clients.push_back(std::make_shared<Client>(w, index, *all_groups.back(), k == 0));
        }
    }
    std::vector<std::thread> threads;
    for (auto& w : workers) {
        net::post(w->io, [w = w.get()] { w->startMore(); });
        threads.emplace_back([w = w.get(), busy = o.busy_poll] {
            // Keeps the io_context from running out of work and stopping between events; the loop
            // then ends only at the stop call near the end of main.
            auto guard = net::make_work_guard(w->io);
            if (!busy) return static_cast<void>(w->io.run());
            while (!w->io.stopped()) w->io.poll();
        });
    }

    auto setup_start = Clock::now();
    // The deadline also ends the wait for clients that neither succeed nor fail, such as those
    // waiting for a room that was never created.
    while (g_ready + g_failed < o.clients &&
           Clock::now() - setup_start < std::chrono::seconds(o.setup_seconds))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double setup_s = std::chrono::duration<double>(Clock::now() - setup_start).count();
    std::printf("setup: %d of %d clients in rooms of %d (%d failed) in %.1f s\n", g_ready.load(),
                o.clients, o.room_size, g_failed.load(), setup_s);
    std::fflush(stdout);

    // Set before the flag and the posts below, so that the workers see it by the time they need
    // it.
    g_measure_from = Clock::now() + std::chrono::seconds(o.warmup);
    g_sending = true;
    for (auto& w : workers)
        net::post(w->io, [w = w.get()] {
            // The fixed seed gives a worker the same start offsets on each run.
            std::mt19937 rng(12345);
            for (auto& c : w->clients) c->beginSending(rng);
        });
    std::this_thread::sleep_for(std::chrono::seconds(o.warmup));
    std::vector<long long> sent0, delivered0;
    // Reads the counters on the thread that owns them and waits for each answer, which also keeps
    // the captured references valid while the task runs.
    auto snapshot = [&](std::vector<long long>& sent, std::vector<long long>& delivered) {
        for (auto& w : workers) {
            std::promise<std::pair<long long, long long>> p;
            net::post(w->io, [&] { p.set_value({w->stats.sent, w->stats.delivered}); });
            auto [s, d] = p.get_future().get();
            sent.push_back(s);
            delivered.push_back(d);
        }
    };
    snapshot(sent0, delivered0);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    std::vector<long long> sent1, delivered1;
    snapshot(sent1, delivered1);
    // Measured rather than taken from the option, so time spent in the second snapshot or
    // oversleeping is part of the divisor.
    double window = std::chrono::duration<double>(Clock::now() - t0).count();
    g_sending = false;
    for (auto& w : workers)
        net::post(w->io, [w = w.get()] {
            for (auto& c : w->clients) c->stopSending();
        });
    // Leaves time for echoes still on their way to be counted before the totals are taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    Stats total;
    std::string per_worker;
    for (auto& w : workers) {
        std::promise<void> p;
        // Workers are handled one after another, so total is touched by one thread at a time;
        // set_value comes last because main moves on at that point.
        net::post(w->io, [&] {
            total.connected += w->stats.connected;
            total.sent += w->stats.sent;
            total.echoes += w->stats.echoes;
            total.delivered += w->stats.delivered;
            total.errors += w->stats.errors;
            total.latency_us.insert(total.latency_us.end(), w->stats.latency_us.begin(),
                                    w->stats.latency_us.end());
            // A copy, because percentile reorders what it is given.
            auto mine = w->stats.latency_us;
            // Whole milliseconds, rounded down: 1999 microseconds print as 1ms.
            per_worker += " " + std::to_string(percentile(mine, 0.99) / 1000) + "ms";
            p.set_value();
        });
        p.get_future().wait();
    }
    long long sent = 0, delivered = 0;
    for (std::size_t i = 0; i < workers.size(); ++i) {
        // The differences leave out warmup. With 1000 clients at one chat per second over 20 s,
        // about 20000 sends give 1000 msg/s in; full rooms of 4 receive 4000 msg/s out, as each
        // member's copy counts.
        sent += sent1[i] - sent0[i];
        delivered += delivered1[i] - delivered0[i];
    }
    auto p50 = percentile(total.latency_us, 0.50);
    auto p99 = percentile(total.latency_us, 0.99);
    auto max = percentile(total.latency_us, 1.0);
    std::printf("connected clients: %lld, rooms: %d of %d\n", total.connected, groups, o.room_size);
    std::printf("chat in: %.0f msg/s, delivered out: %.0f msg/s over %.1f s\n", sent / window,
                delivered / window, window);
    // Unlike the rates above, these totals cover the whole run, warmup included.
    std::printf("own echoes: %lld of %lld sent; errors: %lld\n", total.echoes, total.sent,
                total.errors);
    std::printf("echo latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n", p50 / 1000.0,
                p99 / 1000.0, max / 1000.0, total.latency_us.size());
    std::printf("echo p99 per client thread:%s\n", per_worker.c_str());
    // Needed before _Exit, which does not flush stdio buffers.
    std::fflush(stdout);
    // The work guards keep the loops going until this stop; without it the joins would not return.
    for (auto& w : workers) w->io.stop();
    for (auto& t : threads) t.join();
    std::_Exit(0);  // skip tearing down tens of thousands of sockets one by one
}
