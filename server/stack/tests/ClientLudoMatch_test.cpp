// Real clients on the real servers: the desktop client, driven headless by its autoplay
// player, signs in through its screens, sits at a Ludo table the way a stake panel opens
// one and plays it to the result. Money is checked through "USER_INFO" and the ledger.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/StackTest.h"

using namespace kelvora::stack;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ClientLudoMatch : public StackTest {
  protected:
    void SetUp() override {
        if (access(KELVORA_CLIENT_BINARY, X_OK) != 0) GTEST_SKIP() << "the client is not built";
        StackTest::SetUp();
        ASSERT_TRUE(stack.startRoom("ludo"));
        // The addresses "USER_INFO" hands the clients: this stack's Ludo room server, read
        // by the API server when it starts again on the same port.
        Json service = Json::parse(readAll(stack.dir() + "/service.json"));
        service["ludo_server"]["port"] = std::to_string(stack.roomPort("ludo"));
        std::ofstream(stack.dir() + "/service.json") << service.dump(2);
        stack.stopApi(SIGTERM);
        ASSERT_TRUE(stack.startApi(true));
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // Starts a client that signs in as `p` and plays the table to its result.
    std::unique_ptr<ChildProcess> client(const Player& p, const std::string& mode, int fee) {
        const std::string script = stack.dir() + "/client-" + p.mobile + ".txt";
        std::ofstream(script) << "set MOBILE " << p.mobile << "\nset PASSWORD pass-" << p.mobile
                              << "\nset MODE " << mode << "\nset FEE " << fee << "\nset SHOTS "
                              << stack.dir() << "\n"
                              << readAll(std::string(KELVORA_SOURCE_ROOT) +
                                         "/scripts/autoplay/ludo-match.txt");
        const std::string api = stack.apiBase();
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{
                KELVORA_CLIENT_BINARY, "--headless", "--prefs",
                stack.dir() + "/prefs-" + p.mobile + ".json", "--set", "api_base_url=" + api,
                "--set", "second_api_base_url=" + api + "/app/v2.7/", "--set",
                "uploads_base_url=" + api + "/kelvora/admin/uploads/", "--autoplay", script},
            stack.dir() + "/client-" + p.mobile + ".out", stack.dir());
    }

    // Waits for the clients to end; their outputs say whether every step passed.
    void finish(std::vector<std::unique_ptr<ChildProcess>>& clients) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(270);
        for (auto& c : clients) {
            while (c->running() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (c->running()) c->stop(SIGKILL);  // a client still playing has failed
            const std::string out = readAll(c->logPath());
            EXPECT_NE(out.find("steps passed"), std::string::npos)
                << c->logPath() << ":\n"
                << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
        }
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
        // The client showed the prize the server paid.
        EXPECT_NE(readAll(stack.dir() + "/client-" + p.mobile + ".out").find("WinAmount 90"),
                  std::string::npos);
    }
    expectLedgerAudits();
}

}  // namespace
