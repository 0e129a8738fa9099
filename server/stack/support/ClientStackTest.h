// ClientStackTest: whole-stack tests where real desktop clients, driven headless by their
// autoplay player, use the real servers through their screens. The API server hands the
// clients this stack's Ludo and Snakes & Ladders room servers; each client runs script
// files from scripts/autoplay/ after the variables a test sets.
#pragma once

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/StackTest.h"

namespace kelvora::stack {

inline std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ClientStackTest : public StackTest {
  protected:
    void SetUp() override {
        if (access(KELVORA_CLIENT_BINARY, X_OK) != 0) GTEST_SKIP() << "the client is not built";
        StackTest::SetUp();
        ASSERT_TRUE(stack.startRoom("ludo"));
        ASSERT_TRUE(stack.startRoom("snakes"));
        // The addresses "USER_INFO" hands the clients: this stack's room servers, read by
        // the API server when it starts again on the same port.
        Json service = Json::parse(readAll(stack.dir() + "/service.json"));
        service["ludo_server"]["port"] = std::to_string(stack.roomPort("ludo"));
        service["snake_server"]["port"] = std::to_string(stack.roomPort("snakes"));
        std::ofstream(stack.dir() + "/service.json") << service.dump(2);
        stack.stopApi(SIGTERM);
        ASSERT_TRUE(stack.startApi(true));
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // Starts a client signed in as `p` (MOBILE, PASSWORD and SHOTS are set) that runs the
    // named scripts one after another.
    std::unique_ptr<ChildProcess> client(const Player& p,
                                         const std::map<std::string, std::string>& vars,
                                         const std::vector<std::string>& scripts) {
        const std::string script = stack.dir() + "/client-" + p.mobile + ".txt";
        std::ofstream out(script);
        out << "set MOBILE " << p.mobile << "\nset PASSWORD pass-" << p.mobile << "\nset SHOTS "
            << shots() << "\n";
        for (const auto& [name, value] : vars) out << "set " << name << " " << value << "\n";
        for (const std::string& name : scripts)
            out << readAll(std::string(KELVORA_SOURCE_ROOT) + "/scripts/autoplay/" + name);
        out.close();
        const std::string api = stack.apiBase();
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{
                KELVORA_CLIENT_BINARY, "--headless", "--prefs",
                stack.dir() + "/prefs-" + p.mobile + ".json", "--set", "api_base_url=" + api,
                "--set", "second_api_base_url=" + api + "/app/v2.7/", "--set",
                "uploads_base_url=" + api + "/kelvora/admin/uploads/", "--autoplay", script},
            outputOf(p), stack.dir());
    }

    std::string outputOf(const Player& p) const {
        return stack.dir() + "/client-" + p.mobile + ".out";
    }

    // Where the clients' screenshots go: KELVORA_STACK_SHOTS when set (to look at them
    // after the run), else the stack's folder.
    std::string shots() const {
        const char* dir = std::getenv("KELVORA_STACK_SHOTS");
        return dir && *dir ? dir : stack.dir();
    }

    // The winner of the players' one match (by its prize row), "" when none was paid.
    std::string winner(const std::vector<Player>& ps, std::string& matchId) {
        std::string won;
        for (const auto& p : ps)
            for (const auto& [key, amount] : stack.ledger(p)) {
                if (key.first == "TAKE_FEE") matchId = key.second;
                if (key.first == "PAY_PRIZE") won = p.id;
            }
        return won;
    }
    // After one paid match between the players: the fee taken once from each, the prize
    // paid once to the winner, the balances through "USER_INFO".
    void expectOnePaidMatch(const std::vector<Player>& ps, long long start, int fee, int prize,
                            const std::string& game = "ludo") {
        std::string matchId;
        const std::string won = winner(ps, matchId);
        ASSERT_FALSE(matchId.empty()) << stack.roomOutput(game);
        ASSERT_FALSE(won.empty()) << stack.roomOutput(game);
        auto expected = [&](const Player& p) { return start - fee + (p.id == won ? prize : 0); };
        EXPECT_TRUE(eventually([&] {
            for (const auto& p : ps)
                if (stack.coin(p) != expected(p)) return false;
            return true;
        }));
        for (const auto& p : ps) {
            SCOPED_TRACE("player " + p.id + (p.id == won ? " (winner)" : ""));
            EXPECT_EQ(stack.coin(p), expected(p));
            auto rows = stack.ledger(p);
            EXPECT_EQ((rows[{"TAKE_FEE", matchId}]), -fee);
            EXPECT_EQ((rows[{"PAY_PRIZE", matchId}]), p.id == won ? prize : 0);
            EXPECT_EQ(rows.count({"REFUND", matchId}), 0u);
            // The client showed the prize the server paid (a Snakes & Ladders result shows it
            // to the winner only) and checked this match's dice.
            const std::string out = readAll(outputOf(p));
            if (game == "ludo" || p.id == won)
                EXPECT_NE(out.find("WinAmount " + std::to_string(prize)), std::string::npos);
            EXPECT_NE(out.find("Dice verified: all "), std::string::npos);
            EXPECT_NE(out.find(" rolls of match " + matchId + " came from the seed"),
                      std::string::npos);
        }
        expectLedgerAudits();
    }

    // Waits for the clients to end; their outputs say whether every step passed.
    void finish(std::vector<std::unique_ptr<ChildProcess>>& clients,
                std::chrono::seconds timeout = std::chrono::seconds(270)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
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

}  // namespace kelvora::stack
