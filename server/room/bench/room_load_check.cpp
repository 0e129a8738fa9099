// Checking load client for a room server on loopback or a namespace's link. N clients sign in
// (a token check per client through the account service this tool also serves), sit in rooms of
// K and chat at a fixed rate. Every delivered chat is checked: it names the receiver's room, its
// sender sits in that room, and each sender's messages arrive in order with none lost or doubled.
// Reports joins per second, own-echo latency p50/p95/p99/max, deliveries expected, received and on
// time, and, given --server-pid, the server's CPU and memory. With --waves W it repeats the
// whole run W times, dropping every socket without a goodbye at the end of each wave, and
// prints the server's memory after each, to show dropped sessions do not pile up.
//
// With --servers it drives several nodes of one cluster: each room at home on one of them (the
// room's creator connects there), and with --spread its other members on the other nodes, so
// they reach it through the cluster's directory and relay. Echo latency is then reported per
// node and, when spread, for members on the room's own node against members relayed to it.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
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

struct Options {
    unsigned short port = 8491;
    std::vector<tcp::endpoint> servers;  // from --servers, else 127.0.0.1:port
    bool spread = false;                 // a room's members over all servers, not one
    std::vector<int> server_pids;        // one per server, for per-node CPU
    int redis_pid = 0;
    int join_retries = 10;  // a code just made elsewhere may not have reached the directory yet
    unsigned short api_port = 0;
    std::string source = "127.0.0.2";    // the first of the 8 source addresses clients use
    std::string api_bind = "127.0.0.1";  // where the token checks are served
    std::string server_key = "bench-server-key";
    int clients = 1000;
    int room_size = 4;
    double rate = 1.0;  // chat messages per client per second
    int seconds = 30;   // measured window
    int warmup = 3;
    int drain = 3;  // after the last send, for late deliveries
    int threads = 4;
    int setup_seconds = 180;
    int concurrency = 512;     // clients signing in at once, over all workers
    double on_time_ms = 1000;  // a delivery later than this after its send is late
    int server_pid = 0;
    int waves = 1;
    double wave_pause = 0;  // seconds between waves (past the server's recovery allowance)
    int first_user = 100000;
    bool busy_poll = false;  // workers spin instead of sleeping: the server then does not pay
                             // for waking them, as it would not for clients on other machines
};

std::atomic<int> g_ready{0};
std::atomic<int> g_failed{0};
std::atomic<bool> g_sending{false};
std::atomic<long long> g_measure_from_us{0}, g_measure_to_us{0};

long long nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// A process's CPU seconds (user + system) and memory from /proc.
double processCpuSeconds(int pid) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    auto close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(s.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15) ticks += std::stod(f);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double processMemoryMiB(int pid, const char* field);

double serversCpuSeconds(const Options& o) {
    double sum = 0;
    for (int pid : o.server_pids) sum += processCpuSeconds(pid);
    return sum;
}

double processMemoryMiB(int pid, const char* field) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field) + 1)) / 1024;
    return 0;
}

struct Stats {
    long long joined = 0, sent = 0, measured_sent = 0, delivered = 0, measured_delivered = 0,
              on_time = 0, errors = 0, wrong_room = 0, wrong_sender = 0, out_of_order = 0,
              duplicate = 0, lost = 0;
    std::vector<std::uint32_t> echo_us;  // own echoes of messages sent in the window
    std::vector<std::uint16_t> echo_at;  // per echo: its client's server * 2 + (relayed ? 1 : 0)
    long long join_retries = 0;

    void add(const Stats& o) {
        joined += o.joined;
        sent += o.sent;
        measured_sent += o.measured_sent;
        delivered += o.delivered;
        measured_delivered += o.measured_delivered;
        on_time += o.on_time;
        errors += o.errors;
        wrong_room += o.wrong_room;
        wrong_sender += o.wrong_sender;
        out_of_order += o.out_of_order;
        duplicate += o.duplicate;
        lost += o.lost;
        echo_us.insert(echo_us.end(), o.echo_us.begin(), o.echo_us.end());
        echo_at.insert(echo_at.end(), o.echo_at.begin(), o.echo_at.end());
        join_retries += o.join_retries;
    }
};

class Client;

// A room's worth of clients on one worker; the first creates the room, the others join by id.
struct Group {
    std::string room;
    std::size_t home = 0;  // the server its creator is on, where the room lives
    std::vector<std::string> users;
    std::vector<std::shared_ptr<Client>> waiting;
};

struct Worker {
    net::io_context io{1};
    Stats stats;
    std::vector<std::shared_ptr<Client>> clients;
    std::size_t next = 0;
    int in_setup = 0;
    int concurrency = 1;
    const Options* options = nullptr;
    void startMore();
};

class Client : public std::enable_shared_from_this<Client> {
  public:
    Client(Worker& worker, int user, Group& group, int seat, std::size_t server)
        : worker_(worker),
          ws_(worker.io),
          timer_(worker.io),
          user_(std::to_string(user)),
          group_(group),
          seat_(seat),
          server_(server),
          next_from_(static_cast<std::size_t>(worker.options->room_size), 1) {}

    void start() {
        auto& sock = beast::get_lowest_layer(ws_).socket();
        beast::error_code ec;
        sock.open(tcp::v4(), ec);
        // Spread source addresses so the ephemeral ports of one address are not the limit.
        auto first = net::ip::make_address_v4(worker_.options->source).to_uint();
        sock.bind(
            tcp::endpoint(
                net::ip::make_address_v4(first + static_cast<unsigned>(std::stoi(user_) % 8)), 0),
            ec);
        sock.set_option(tcp::no_delay(true), ec);
        beast::get_lowest_layer(ws_).async_connect(
            worker_.options->servers[server_], [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->fail();
                self->ws_.async_handshake("127.0.0.1", "/", [self](beast::error_code ec) {
                    if (ec) return self->fail();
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

    // A join by code on another node that finds nothing yet: the creator's node may not have
    // recorded the code in the directory when the creator heard back. Asked again shortly.
    void retryJoin() {
        ++worker_.stats.join_retries;
        ++join_tries_;
        timer_.expires_after(std::chrono::milliseconds(20 * join_tries_));
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->joinRoom();
        });
    }

    void beginSending(std::mt19937& rng) {
        double period = 1.0 / worker_.options->rate;
        std::uniform_real_distribution<double> phase(0, period);
        next_send_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(phase(rng)));
        schedule();
    }

    void stopSending() { timer_.cancel(); }

    // Without a WebSocket close: the server sees a dropped connection.
    void drop() {
        open_ = false;
        timer_.cancel();
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
    }

    // Messages of each room-mate not received (compared with what each sent).
    void countLost(const std::vector<long long>& sent_by_seat) {
        for (std::size_t s = 0; s < next_from_.size() && s < sent_by_seat.size(); ++s)
            if (sent_by_seat[s] >= next_from_[s])
                worker_.stats.lost += sent_by_seat[s] - next_from_[s] + 1;
    }
    long long lastSeq() const { return seq_; }
    int seat() const { return seat_; }
    Group& group() { return group_; }

  private:
    // A fixed schedule from the first send: a late timer does not push later sends back.
    void schedule() {
        timer_.expires_at(next_send_);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || !g_sending) return;
            long long t = nowUs();
            ++self->seq_;
            std::string text =
                self->user_ + ' ' + std::to_string(self->seq_) + ' ' + std::to_string(t);
            self->send(R"({"op":"chat","text":")" + text + "\"}");
            ++self->worker_.stats.sent;
            if (t >= g_measure_from_us && t < g_measure_to_us) ++self->worker_.stats.measured_sent;
            self->next_send_ += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / self->worker_.options->rate));
            self->schedule();
        });
    }

    void fail() {
        if (done_setup_) return;
        done_setup_ = true;
        ++worker_.stats.errors;
        ++g_failed;
        --worker_.in_setup;
        worker_.startMore();
    }

    void ready() {
        if (done_setup_) return;
        done_setup_ = true;
        ++worker_.stats.joined;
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
            auto data = self->buffer_.data();
            std::string_view text(static_cast<const char*>(data.data()), data.size());
            self->onFrame(text);
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }

    static std::string_view field(std::string_view text, std::string_view key) {
        auto at = text.find(key);
        if (at == std::string_view::npos) return {};
        auto from = at + key.size();
        auto to = text.find('"', from);
        return to == std::string_view::npos ? std::string_view{} : text.substr(from, to - from);
    }

    // {"op":"chat","room":"R","sender":"U","text":"U SEQ MICROS"}
    void onChat(std::string_view frame) {
        Stats& st = worker_.stats;
        ++st.delivered;
        long long now = nowUs();
        if (field(frame, R"("room":")") != group_.room) {
            ++st.wrong_room;
            return;
        }
        std::string_view sender = field(frame, R"("sender":")");
        std::string_view text = field(frame, R"("text":")");
        auto seat = std::find(group_.users.begin(), group_.users.end(), sender);
        auto space = text.find(' ');
        if (seat == group_.users.end() || space == std::string_view::npos ||
            text.substr(0, space) != sender) {
            ++st.wrong_sender;
            return;
        }
        long long seq = 0, sent = 0;
        const char* p = text.data() + space + 1;
        const char* end = text.data() + text.size();
        auto r = std::from_chars(p, end, seq);
        if (r.ec == std::errc() && r.ptr < end) std::from_chars(r.ptr + 1, end, sent);
        long long& expected = next_from_[static_cast<std::size_t>(seat - group_.users.begin())];
        if (seq < expected) {
            ++st.duplicate;
            return;
        }
        if (seq > expected) {  // a gap: TCP does not reorder, so what is skipped is lost
            ++st.out_of_order;
            st.lost += seq - expected;
        }
        expected = seq + 1;
        if (sent >= g_measure_from_us && sent < g_measure_to_us) {
            ++st.measured_delivered;
            if (now - sent <= static_cast<long long>(worker_.options->on_time_ms * 1000))
                ++st.on_time;
            if (sender == user_) {
                st.echo_us.push_back(static_cast<std::uint32_t>(std::max(0LL, now - sent)));
                st.echo_at.push_back(
                    static_cast<std::uint16_t>(server_ * 2 + (server_ != group_.home ? 1 : 0)));
            }
        }
    }

    void onFrame(std::string_view text) {
        if (text.rfind(R"({"op":"chat")", 0) == 0) return onChat(text);
        Json j = Json::parse(text, nullptr, false);
        if (!j.is_object()) return;
        std::string op = j.value("op", "");
        int code = j.value("code", -1);
        if (op == "connect_result") {
            if (code != 0) return fail();
            if (seat_ == 0) {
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
            joinRoom();
            for (auto& c : group_.waiting) c->joinRoom();
            group_.waiting.clear();
        } else if (op == "room_joined") {
            if (code == 2 && server_ != group_.home && join_tries_ < worker_.options->join_retries)
                return retryJoin();
            if (code != 0) return fail();
            send(Json{{"op", "subscribe"}, {"room", group_.room}}.dump());
        } else if (op == "room_subscribed") {
            if (code != 0) return fail();
            ready();
        } else if (op == "error") {
            ++worker_.stats.errors;
        }
    }

    void send(std::string text) {
        if (!open_) return;
        out_.push_back(std::move(text));
        if (!writing_) write();
    }

    void write() {
        writing_ = true;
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
    std::deque<std::string> out_;
    bool writing_ = false, open_ = false, done_setup_ = false;
    std::string user_;
    Group& group_;
    int seat_;
    std::size_t server_;
    int join_tries_ = 0;
    long long seq_ = 0;
    Clock::time_point next_send_;
    std::vector<long long> next_from_;  // per seat: the sequence number expected next
};

void Worker::startMore() {
    while (in_setup < concurrency && next < clients.size()) {
        ++in_setup;
        clients[next++]->start();
    }
}

double percentileMs(std::vector<std::uint32_t>& v, double p) {
    if (v.empty()) return -1;
    std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k] / 1000.0;
}

// The echoes of one kind of client: "p50 X ms, p99 Y ms, max Z ms (N samples)".
std::string echoSummary(const Stats& total, const std::function<bool(std::uint16_t)>& take) {
    std::vector<std::uint32_t> v;
    for (std::size_t i = 0; i < total.echo_us.size(); ++i)
        if (take(total.echo_at[i])) v.push_back(total.echo_us[i]);
    std::size_t samples = v.size();
    double p50 = percentileMs(v, 0.50), p99 = percentileMs(v, 0.99), max = percentileMs(v, 1.0);
    char line[160];
    std::snprintf(line, sizeof line, "p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)", p50,
                  p99, max, samples);
    return line;
}

// Per node: the echoes of the clients connected to it and its CPU; spread, the echoes of members
// on their room's node against those relayed to it from another.
void reportByNode(const Options& o, const Stats& total, const std::vector<double>& node_cpu) {
    for (std::size_t n = 0; n < o.servers.size(); ++n) {
        std::printf("node %zu (port %u) echo latency: %s", n, o.servers[n].port(),
                    echoSummary(total, [n](std::uint16_t at) { return at / 2 == n; }).c_str());
        if (n < node_cpu.size())
            std::printf(", server CPU %.2f cores, RSS %.1f MiB", node_cpu[n],
                        processMemoryMiB(o.server_pids[n], "VmRSS"));
        std::printf("\n");
    }
    if (o.spread) {
        std::printf("echo on the room's own node: %s\n",
                    echoSummary(total, [](std::uint16_t at) { return at % 2 == 0; }).c_str());
        std::printf("echo relayed from another node: %s\n",
                    echoSummary(total, [](std::uint16_t at) { return at % 2 == 1; }).c_str());
    }
}

// Runs on each worker's thread and waits for it.
template <typename F>
void onEachWorker(std::vector<std::unique_ptr<Worker>>& workers, F f) {
    for (auto& w : workers) {
        std::promise<void> p;
        net::post(w->io, [&] {
            f(*w);
            p.set_value();
        });
        p.get_future().wait();
    }
}

// One wave: sign in, join, chat for the window, drain, check; returns false if nobody joined.
bool runWave(const Options& o, int wave, bool drop_at_end) {
    g_ready = 0;
    g_failed = 0;
    int groups = (o.clients + o.room_size - 1) / o.room_size;
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::unique_ptr<Group>> all_groups;
    for (int t = 0; t < o.threads; ++t) {
        workers.push_back(std::make_unique<Worker>());
        workers.back()->options = &o;
        workers.back()->concurrency = std::max(1, o.concurrency / o.threads);
    }
    int first = o.first_user + wave * o.clients;
    for (int g = 0; g < groups; ++g) {
        all_groups.push_back(std::make_unique<Group>());
        Group& group = *all_groups.back();
        Worker& w = *workers[static_cast<std::size_t>(g % o.threads)];
        // Rooms take turns over the servers; spread, member k sits k servers further on, so
        // every server holds as many clients and rooms as the others.
        std::size_t n = o.servers.size();
        group.home = static_cast<std::size_t>(g) % n;
        for (int k = 0; k < o.room_size; ++k) {
            int index = g * o.room_size + k;
            if (index >= o.clients) break;
            group.users.push_back(std::to_string(first + index));
            std::size_t server =
                o.spread ? (group.home + static_cast<std::size_t>(k)) % n : group.home;
            w.clients.push_back(std::make_shared<Client>(w, first + index, group, k, server));
        }
    }
    double cpu0 = serversCpuSeconds(o);
    auto setup_start = Clock::now();
    std::vector<std::thread> threads;
    for (auto& w : workers) {
        net::post(w->io, [w = w.get()] { w->startMore(); });
        threads.emplace_back([w = w.get(), busy = o.busy_poll] {
            auto guard = net::make_work_guard(w->io);
            if (!busy) return static_cast<void>(w->io.run());
            while (!w->io.stopped()) w->io.poll();
        });
    }
    while (g_ready + g_failed < o.clients &&
           Clock::now() - setup_start < std::chrono::seconds(o.setup_seconds))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double setup_s = std::chrono::duration<double>(Clock::now() - setup_start).count();
    double setup_cpu = serversCpuSeconds(o) - cpu0;
    std::printf("setup: %d of %d clients in rooms of %d (%d failed) in %.2f s: %.0f joins/s",
                g_ready.load(), o.clients, o.room_size, g_failed.load(), setup_s,
                g_ready / setup_s);
    if (o.server_pid > 0)
        std::printf(", server %.2f CPU s: %.0f joins per CPU second", setup_cpu,
                    setup_cpu > 0 ? g_ready / setup_cpu : 0.0);
    std::printf("\n");
    std::fflush(stdout);
    bool joined = g_ready > 0;

    long long start = nowUs();
    g_measure_from_us = start + o.warmup * 1000000LL;
    g_measure_to_us = g_measure_from_us + o.seconds * 1000000LL;
    g_sending = true;
    onEachWorker(workers, [](Worker& w) {
        std::mt19937 rng(12345);
        for (auto& c : w.clients) c->beginSending(rng);
    });
    std::this_thread::sleep_for(std::chrono::seconds(o.warmup));
    double c0 = serversCpuSeconds(o);
    double own0 = processCpuSeconds(getpid());
    std::vector<double> node0;
    for (int pid : o.server_pids) node0.push_back(processCpuSeconds(pid));
    double redis0 = processCpuSeconds(o.redis_pid);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    double window = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = (serversCpuSeconds(o) - c0) / window;
    double own_cpu = (processCpuSeconds(getpid()) - own0) / window;
    double rss = processMemoryMiB(o.server_pid, "VmRSS");
    std::vector<double> node_cpu;
    for (std::size_t i = 0; i < o.server_pids.size(); ++i)
        node_cpu.push_back((processCpuSeconds(o.server_pids[i]) - node0[i]) / window);
    double redis_cpu = (processCpuSeconds(o.redis_pid) - redis0) / window;
    g_sending = false;
    onEachWorker(workers, [](Worker& w) {
        for (auto& c : w.clients) c->stopSending();
    });
    std::this_thread::sleep_for(std::chrono::seconds(o.drain));

    // Per room: what each seat sent, then each receiver's losses against it.
    onEachWorker(workers, [](Worker& w) {
        std::vector<long long> sent;
        for (std::size_t i = 0; i < w.clients.size();) {
            Group& g = w.clients[i]->group();
            std::size_t j = i;
            sent.assign(g.users.size(), 0);
            while (j < w.clients.size() && &w.clients[j]->group() == &g) {
                sent[static_cast<std::size_t>(w.clients[j]->seat())] = w.clients[j]->lastSeq();
                ++j;
            }
            for (std::size_t k = i; k < j; ++k) w.clients[k]->countLost(sent);
            i = j;
        }
    });
    Stats total;
    onEachWorker(workers, [&](Worker& w) { total.add(w.stats); });
    // Each message in the window is owed to every member of its room, its sender included.
    long long expected = total.measured_sent * o.room_size;
    std::printf("wave %d: %lld clients in %d rooms of %d, %.1f chat/s each, %.1f s window\n",
                wave + 1, total.joined, groups, o.room_size, o.rate, window);
    std::printf(
        "deliveries: expected %lld (%.0f/s), received %lld, on time (<= %.0f ms) %lld "
        "(%.2f%%), late %lld\n",
        expected, expected / window, total.measured_delivered, o.on_time_ms, total.on_time,
        expected ? 100.0 * total.on_time / expected : 0.0,
        total.measured_delivered - total.on_time);
    std::printf(
        "checks: wrong room %lld, wrong sender %lld, out of order %lld, duplicate %lld, "
        "missing at the end %lld, errors %lld\n",
        total.wrong_room, total.wrong_sender, total.out_of_order, total.duplicate, total.lost,
        total.errors);
    if (total.join_retries) std::printf("joins by code asked again: %lld\n", total.join_retries);
    if (o.servers.size() > 1) reportByNode(o, total, node_cpu);
    auto& e = total.echo_us;
    std::size_t samples = e.size();
    double p50 = percentileMs(e, 0.50), p95 = percentileMs(e, 0.95), p99 = percentileMs(e, 0.99),
           max = percentileMs(e, 1.0);
    std::printf("echo latency: p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n",
                p50, p95, p99, max, samples);
    if (o.server_pids.size() == 1)
        std::printf("server: CPU %.2f cores while chatting, RSS %.1f MiB (peak %.1f MiB)\n", cpu,
                    rss, processMemoryMiB(o.server_pid, "VmHWM"));
    else if (o.server_pids.size() > 1)
        std::printf("servers: CPU %.2f cores over %zu nodes while chatting\n", cpu,
                    o.server_pids.size());
    if (o.redis_pid > 0) std::printf("redis: CPU %.2f cores while chatting\n", redis_cpu);
    // A load client near its threads' worth of cores measures itself, not the server.
    std::printf("load client: CPU %.2f cores of %d threads\n", own_cpu, o.threads);
    std::fflush(stdout);

    if (drop_at_end)
        onEachWorker(workers, [](Worker& w) {
            for (auto& c : w.clients) c->drop();
        });
    for (auto& w : workers) w->io.stop();
    for (auto& t : threads) t.join();
    if (!drop_at_end) std::_Exit(0);  // skip tearing down tens of thousands of sockets
    return joined;
}

}  // namespace

// "host:port,host:port,...", hosts as IP addresses; throws on anything else.
std::vector<tcp::endpoint> parseServers(const std::string& list) {
    std::vector<tcp::endpoint> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        auto colon = item.rfind(':');
        if (colon == std::string::npos) throw std::invalid_argument("no port in " + item);
        int port = std::stoi(item.substr(colon + 1));
        if (port < 1 || port > 65535) throw std::invalid_argument("bad port in " + item);
        out.emplace_back(net::ip::make_address(item.substr(0, colon)),
                         static_cast<unsigned short>(port));
    }
    if (out.empty()) throw std::invalid_argument("no servers");
    return out;
}

std::vector<int> parsePids(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::stoi(item));
    return out;
}

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--spread") {  // a flag: no value
            o.spread = true;
            --i;
            continue;
        }
        if (a == "--help" || i + 1 >= argc) {
            std::cout
                << "usage: kelvora_room_load_check (--port P | --servers H:P,H:P,... [--spread])\n"
                   "  [--api-port P] [--server-key K] [--source ADDR] [--api-bind ADDR]\n"
                   "  [--clients N] [--room-size K] [--rate R] [--seconds S] [--warmup S]\n"
                   "  [--drain S] [--threads T] [--concurrency C] [--on-time-ms MS]\n"
                   "  [--server-pid PID | --server-pids PID,PID,...] [--redis-pid PID]\n"
                   "  [--waves W] [--wave-pause S] [--first-user U] [--busy-poll 0|1]\n"
                   "  [--join-retries N]\n";
            return a == "--help" ? 0 : 2;
        }
        std::string v = argv[i + 1];
        try {
            if (a == "--servers")
                o.servers = parseServers(v);
            else if (a == "--server-pids")
                o.server_pids = parsePids(v);
        } catch (const std::exception& e) {
            std::cerr << "bad " << a << " " << v << ": " << e.what() << '\n';
            return 2;
        }
        if (a == "--servers" || a == "--server-pids")
            continue;
        else if (a == "--redis-pid")
            o.redis_pid = std::stoi(v);
        else if (a == "--join-retries")
            o.join_retries = std::stoi(v);
        else if (a == "--port")
            o.port = static_cast<unsigned short>(std::stoi(v));
        else if (a == "--api-port")
            o.api_port = static_cast<unsigned short>(std::stoi(v));
        else if (a == "--source")
            o.source = v;
        else if (a == "--api-bind")
            o.api_bind = v;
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
        else if (a == "--drain")
            o.drain = std::stoi(v);
        else if (a == "--threads")
            o.threads = std::stoi(v);
        else if (a == "--concurrency")
            o.concurrency = std::stoi(v);
        else if (a == "--setup-seconds")
            o.setup_seconds = std::stoi(v);
        else if (a == "--on-time-ms")
            o.on_time_ms = std::stod(v);
        else if (a == "--server-pid")
            o.server_pid = std::stoi(v);
        else if (a == "--waves")
            o.waves = std::stoi(v);
        else if (a == "--wave-pause")
            o.wave_pause = std::stod(v);
        else if (a == "--first-user")
            o.first_user = std::stoi(v);
        else if (a == "--busy-poll")
            o.busy_poll = v == "1";
        else {
            std::cerr << "unknown option " << a << '\n';
            return 2;
        }
    }
    if (o.room_size < 1 || o.clients < 1 || o.rate <= 0 || o.threads < 1 || o.waves < 1) {
        std::cerr << "bad options\n";
        return 2;
    }
    if (o.servers.empty()) o.servers.emplace_back(net::ip::make_address("127.0.0.1"), o.port);
    if (o.server_pids.empty() && o.server_pid > 0) o.server_pids.push_back(o.server_pid);
    if (!o.server_pids.empty()) o.server_pid = o.server_pids.front();
    if (!o.server_pids.empty() && o.server_pids.size() != o.servers.size()) {
        std::cerr << "--server-pids names " << o.server_pids.size() << " processes for "
                  << o.servers.size() << " servers\n";
        return 2;
    }
    kelvora::room::testing::FakeApiServer api(o.server_key, o.api_port, o.api_bind);
    api.acceptAnyToken(true);
    for (int wave = 0; wave < o.waves; ++wave) {
        // A single run ends without tearing its sockets down; waves drop theirs each time.
        if (!runWave(o, wave, o.waves > 1)) return 1;
        std::this_thread::sleep_for(std::chrono::duration<double>(o.wave_pause));
        if (o.server_pid > 0)
            std::printf("after wave %d and %.0f s: server RSS %.1f MiB\n", wave + 1, o.wave_pause,
                        processMemoryMiB(o.server_pid, "VmRSS"));
    }
    std::fflush(stdout);
    std::_Exit(0);
}
