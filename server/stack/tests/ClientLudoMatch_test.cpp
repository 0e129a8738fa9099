// Real clients on the real servers: the desktop client, driven headless by its autoplay
// player, signs in through its screens, sits at a Ludo table the way a stake panel opens
// one and plays it to the result. Money is checked through "USER_INFO" and the ledger.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "support/ClientStackTest.h"

using namespace kelvora::stack;

namespace {

// Sits between the clients and a room server on loopback and changes the value of the first
// computer player's "DICE_ROLL" it relays, as a tampering network or server would. Bytes
// from the clients pass unchanged; the server's WebSocket frames are re-framed when a text
// is changed (server frames are not masked).
class RollAlteringProxy {
  public:
    explicit RollAlteringProxy(unsigned short target) : target_(target) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
            ::listen(listen_, 8) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port_ = ntohs(a.sin_port);
        threads_.emplace_back([this] { acceptLoop(); });
    }
    ~RollAlteringProxy() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(m_);
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        for (;;) {
            std::thread t;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (threads_.empty()) break;
                t = std::move(threads_.back());
                threads_.pop_back();
            }
            if (t.joinable()) t.join();
        }
        std::lock_guard<std::mutex> lock(m_);
        for (int fd : open_) close(fd);
        close(listen_);
    }
    unsigned short port() const { return port_; }
    bool altered() const { return altered_; }
    std::string change() const {
        std::lock_guard<std::mutex> lock(m_);
        return change_;
    }

  private:
    void acceptLoop() {
        while (!stop_) {
            int client = accept(listen_, nullptr, nullptr);
            if (client < 0) return;
            int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(target_);
            if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(client);
                close(server);
                continue;
            }
            std::lock_guard<std::mutex> lock(m_);
            open_.push_back(client);
            open_.push_back(server);
            threads_.emplace_back([client, server] {
                char buf[16384];
                for (ssize_t n; (n = read(client, buf, sizeof buf)) > 0;)
                    if (!sendAll(server, buf, static_cast<std::size_t>(n))) break;
                ::shutdown(server, SHUT_WR);
            });
            threads_.emplace_back([this, client, server] { downstream(server, client); });
        }
    }

    static bool sendAll(int fd, const char* p, std::size_t n) {
        while (n > 0) {
            ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    void downstream(int server, int client) {
        std::string in;
        bool upgraded = false;
        char buf[16384];
        for (ssize_t n; (n = read(server, buf, sizeof buf)) > 0;) {
            in.append(buf, static_cast<std::size_t>(n));
            if (!upgraded) {
                const auto end = in.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                if (!sendAll(client, in.data(), end + 4)) return;
                in.erase(0, end + 4);
                upgraded = true;
            }
            while (auto frame = nextFrame(in))
                if (!sendAll(client, frame->data(), frame->size())) return;
        }
        ::shutdown(client, SHUT_WR);
    }

    // The next whole frame at the front of `in`, taken off it (and rewritten when it is an
    // unmasked, unfragmented text frame), or nothing while the frame is incomplete.
    std::optional<std::string> nextFrame(std::string& in) {
        if (in.size() < 2) return std::nullopt;
        const auto b = [&in](std::size_t i) { return static_cast<unsigned char>(in[i]); };
        std::size_t head = 2;
        std::uint64_t length = b(1) & 0x7f;
        if (length == 126) {
            if (in.size() < 4) return std::nullopt;
            length = (b(2) << 8) | b(3);
            head = 4;
        } else if (length == 127) {
            if (in.size() < 10) return std::nullopt;
            length = 0;
            for (int i = 2; i < 10; ++i) length = (length << 8) | b(i);
            head = 10;
        }
        const bool masked = b(1) & 0x80;
        if (masked) head += 4;
        if (in.size() < head + length) return std::nullopt;
        std::string raw = in.substr(0, head + length);
        in.erase(0, head + length);
        if (masked || b0(raw) != 0x81) return raw;
        const std::string payload = raw.substr(head);
        const std::string changed = rewrite(payload);
        if (changed == payload) return raw;
        std::string out(1, static_cast<char>(0x81));
        if (changed.size() < 126) {
            out.push_back(static_cast<char>(changed.size()));
        } else if (changed.size() < 65536) {
            out.push_back(126);
            out.push_back(static_cast<char>(changed.size() >> 8));
            out.push_back(static_cast<char>(changed.size() & 0xff));
        } else {
            out.push_back(127);
            for (int i = 7; i >= 0; --i)
                out.push_back(static_cast<char>(changed.size() >> (8 * i)));
        }
        return out + changed;
    }
    static unsigned char b0(const std::string& frame) {
        return static_cast<unsigned char>(frame[0]);
    }

    std::string rewrite(const std::string& payload) {
        if (altered_) return payload;
        auto frame = nlohmann::ordered_json::parse(payload, nullptr, false);
        if (!frame.is_object() || frame.value("op", "") != "chat" ||
            frame.value("sender", "") != "#server")
            return payload;
        auto m = nlohmann::ordered_json::parse(frame.value("text", ""), nullptr, false);
        if (!m.is_object() || m.value("TAG", "") != "DICE_ROLL" ||
            m.value("PLAYER", "").rfind("cpu-", 0) != 0)
            return payload;
        const std::string was = m.value("VALUE", "1");
        m["VALUE"] = std::to_string(std::atoi(was.c_str()) % 6 + 1);
        if (altered_.exchange(true)) return payload;
        {
            std::lock_guard<std::mutex> lock(m_);
            change_ = m.value("PLAYER", "") + " rolled " + was + ", relayed as " +
                      m["VALUE"].get<std::string>();
        }
        frame["text"] = m.dump();
        return frame.dump();
    }

    unsigned short target_;
    int listen_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false}, altered_{false};
    mutable std::mutex m_;
    std::vector<std::thread> threads_;
    std::vector<int> open_;
    std::string change_;
};

class ClientLudoMatch : public ClientStackTest {
  protected:
    // A client that signs in as `p` and plays the table (as the autoplay's ludo-table
    // command writes it) to its result.
    std::unique_ptr<ChildProcess> client(const Player& p, const std::string& mode, int fee) {
        return ClientStackTest::client(p, {{"MODE", mode}, {"FEE", std::to_string(fee)}},
                                       {"ludo-match.txt"});
    }
    // The Ludo room server "USER_INFO" hands the clients from now on (a proxy in front of
    // this stack's), read by the API server when it starts again on the same port.
    void pointClientsAt(unsigned short port) {
        Json service = Json::parse(readAll(stack.dir() + "/service.json"));
        service["ludo_server"]["port"] = std::to_string(port);
        std::ofstream(stack.dir() + "/service.json") << service.dump(2);
        stack.stopApi(SIGTERM);
        ASSERT_TRUE(stack.startApi(true));
    }
};

TEST_F(ClientLudoMatch, APracticeMatchIsPlayedToItsResultAndBooksNothing) {
    std::vector<Player> ps = players(1, 500);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(client(ps[0], "practice", 0));
    finish(clients);
    const std::string out = readAll(clients[0]->logPath());
    EXPECT_NE(out.find("autoplay: ludo: roll the dice"), std::string::npos);
    EXPECT_NE(out.find("autoplay: ludo: WinnerName"), std::string::npos);
    // The client checked every roll it saw against the seed the referee revealed.
    EXPECT_NE(out.find("Dice verified: all "), std::string::npos) << out;
    EXPECT_NE(out.find(" of match ludo-"), std::string::npos);
    EXPECT_EQ(stack.coin(ps[0]), 500);
    for (const auto& [key, amount] : stack.ledger(ps[0]))
        EXPECT_EQ(key.first, "PAYMENT") << key.second << " " << amount;
}

TEST_F(ClientLudoMatch, TwoClientsPlayAPaidOneOnOneTheFeeIsTakenOnceAndThePrizePaidOnce) {
    std::vector<Player> ps = players(2, 1000);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    // The second player comes a moment later, as people do: it finds the first one's room.
    clients.push_back(client(ps[0], "one-on-one", 50));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    clients.push_back(client(ps[1], "one-on-one", 50));
    finish(clients);

    // One match: one fee row per player, one prize row for the winner.
    std::string matchId, winner;
    for (const auto& p : ps)
        for (const auto& [key, amount] : stack.ledger(p)) {
            if (key.first == "TAKE_FEE") matchId = key.second;
            if (key.first == "PAY_PRIZE") winner = p.id;
        }
    ASSERT_FALSE(matchId.empty()) << stack.roomOutput("ludo");
    ASSERT_FALSE(winner.empty()) << stack.roomOutput("ludo");
    auto expected = [&](const Player& p) { return 1000 - 50 + (p.id == winner ? 90 : 0); };
    EXPECT_TRUE(eventually([&] {
        return stack.coin(ps[0]) == expected(ps[0]) && stack.coin(ps[1]) == expected(ps[1]);
    }));
    for (const auto& p : ps) {
        SCOPED_TRACE("player " + p.id + (p.id == winner ? " (winner)" : ""));
        EXPECT_EQ(stack.coin(p), expected(p));
        auto rows = stack.ledger(p);
        int fees = 0;
        for (const auto& [key, amount] : rows) fees += key.first == "TAKE_FEE";
        EXPECT_EQ(fees, 1);
        EXPECT_EQ((rows[{"TAKE_FEE", matchId}]), -50);
        EXPECT_EQ((rows[{"PAY_PRIZE", matchId}]), p.id == winner ? 90 : 0);
        EXPECT_EQ(rows.count({"REFUND", matchId}), 0u);
        // The client showed the prize the server paid, and checked the dice of this match.
        const std::string out = readAll(outputOf(p));
        EXPECT_NE(out.find("WinAmount 90"), std::string::npos);
        EXPECT_NE(out.find(" rolls of match " + matchId + " came from the seed"),
                  std::string::npos);
    }
    expectLedgerAudits();
}

TEST_F(ClientLudoMatch, ARollAlteredOnTheWayFailsTheClientsDiceCheck) {
    RollAlteringProxy proxy(stack.roomPort("ludo"));
    ASSERT_NE(proxy.port(), 0);
    pointClientsAt(proxy.port());
    std::vector<Player> ps = players(1, 500);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(client(ps[0], "practice", 0));
    finish(clients);
    ASSERT_TRUE(proxy.altered()) << "no computer roll went through the proxy";
    const std::string out = readAll(clients[0]->logPath());
    EXPECT_NE(out.find("failed the fairness check (roll "), std::string::npos)
        << proxy.change() << "\n"
        << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(out.find("Dice verified"), std::string::npos);
}

}  // namespace
