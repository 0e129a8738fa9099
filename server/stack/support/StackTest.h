// StackTest: the GoogleTest fixture of the whole-stack tests: a Stack with its API server
// started, players with coins, and small helpers to wait for bookings that land after a
// match result.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "support/Stack.h"
#include "support/Table.h"

namespace kelvora::stack {

class StackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(stack.startApi()) << "kelvora-api did not start, output in " << stack.dir();
    }

    // Signed-up players, each holding `coins` bought on the payment page (none for 0).
    std::vector<Player> players(int n, long long coins) {
        std::vector<Player> out;
        for (int i = 0; i < n; ++i) {
            Player p = stack.signUp("Player " + std::to_string(++signedUp_));
            EXPECT_FALSE(p.token.empty()) << "sign-up of " << p.mobile << " failed";
            if (coins > 0) {
                EXPECT_TRUE(stack.buyCoins(p, coins));
            }
            out.push_back(p);
        }
        return out;
    }

    // Polls `done` until it holds or `timeout` passes.
    static bool eventually(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // The history rows ("LUDO_HISTORY" / "SNAKE_HISTORY") of one match, for one player.
    Json historyRow(const Player& p, const std::string& tag, const std::string& matchId) {
        Json h = stack.call(tag, {{"user_id", p.id}}, p.token);
        if (h.value("status", "") != "OK" || !h["data"].is_array()) return Json();
        for (const auto& row : h["data"])
            if (row.value("room_id", "") == matchId) return row;
        return Json();
    }

    // "ledger ok" from `admin audit`: every balance equals the sum of its ledger rows.
    void expectLedgerAudits() {
        CommandResult audit = stack.admin({"audit"});
        EXPECT_EQ(audit.exit_code, 0) << audit.output;
        EXPECT_NE(audit.output.find("ledger ok"), std::string::npos) << audit.output;
    }

    Stack stack;

  private:
    int signedUp_ = 0;
};

// The winner's id in a result message of either game ("" for a draw).
inline std::string winnerOf(const Json& result) {
    if (!result.is_object()) return "";
    if (result.value("TAG", "") == "WINNER_PLAYER")
        return result["RESULT"][0].value("PLAYER_ID", "");
    if (result.value("TAG", "") == "WINNER_PLAYERS") return result.value("RESULT", "");
    return "";
}

}  // namespace kelvora::stack
