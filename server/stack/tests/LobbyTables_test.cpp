// Real clients choose their Ludo tables in the lobby the way players do: a stake on the
// stake panel for a paid one-on-one, a friends' table whose code one player shares and
// the other types, and a friend's table that costs more than the joiner holds.
#include "support/ClientStackTest.h"

using namespace kelvora::stack;

namespace {

class LobbyTables : public ClientStackTest {
  protected:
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
    void expectOnePaidMatch(const std::vector<Player>& ps, long long start, int fee, int prize) {
        std::string matchId;
        const std::string won = winner(ps, matchId);
        ASSERT_FALSE(matchId.empty()) << stack.roomOutput("ludo");
        ASSERT_FALSE(won.empty()) << stack.roomOutput("ludo");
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
            // The client showed the prize the server paid and checked this match's dice.
            const std::string out = readAll(outputOf(p));
            EXPECT_NE(out.find("WinAmount " + std::to_string(prize)), std::string::npos);
            EXPECT_NE(out.find("Dice verified: all "), std::string::npos);
            EXPECT_NE(out.find(" rolls of match " + matchId + " came from the seed"),
                      std::string::npos);
        }
        expectLedgerAudits();
    }
};

TEST_F(LobbyTables, TwoPlayersChooseTheSameStakeOnThePanelAndPlayAPaidOneOnOne) {
    std::vector<Player> ps = players(2, 1000);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(client(ps[0], {{"CARD", "OneOnOne"}, {"FEE", "100"}}, {"ludo-stake.txt"}));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    clients.push_back(client(ps[1], {{"CARD", "OneOnOne"}, {"FEE", "100"}}, {"ludo-stake.txt"}));
    finish(clients);
    expectOnePaidMatch(ps, 1000, 100, 180);
}

TEST_F(LobbyTables, FourPlayersChooseTheSameFourSeatStakeAndPlayItToTheResult) {
    std::vector<Player> ps = players(4, 1000);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (const Player& p : ps) {
        clients.push_back(client(p, {{"CARD", "OneOnFour"}, {"FEE", "50"}}, {"ludo-stake.txt"}));
        // The first one opens the room; the others find it.
        if (clients.size() == 1) std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    finish(clients, std::chrono::seconds(600));
    expectOnePaidMatch(ps, 1000, 50, 180);
}

TEST_F(LobbyTables, AFriendJoinsAPrivateTableByItsSharedCode) {
    std::vector<Player> ps = players(2, 1000);
    const std::string codeFile = stack.dir() + "/table-code.txt";
    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(
        client(ps[0], {{"FEE", "250"}, {"CODEFILE", codeFile}}, {"ludo-private-create.txt"}));
    clients.push_back(client(ps[1], {{"CODEFILE", codeFile}},
                             {"ludo-private-join.txt", "ludo-private-result.txt"}));
    finish(clients);
    const std::string code = readAll(codeFile);
    ASSERT_GE(code.size(), 8u);
    // The invitation the creator shared names the fee and the code exactly.
    EXPECT_NE(readAll(outputOf(ps[0]))
                  .find("have invited you to play Ludo in Rs.250 private room on Kelvora. "
                        "Please enter this code " +
                        code.substr(0, code.find('\n')) + " to join your friend at "),
              std::string::npos);
    expectOnePaidMatch(ps, 1000, 250, 450);
}

TEST_F(LobbyTables, AFriendWhoseBalanceIsShortGetsThePriceDialogAndIsNotCharged) {
    std::vector<Player> rich = players(1, 1000), poor = players(1, 100);
    const std::string codeFile = stack.dir() + "/table-code.txt";
    std::vector<std::unique_ptr<ChildProcess>> joiner, creator;
    creator.push_back(
        client(rich[0], {{"FEE", "500"}, {"CODEFILE", codeFile}}, {"ludo-private-create.txt"}));
    joiner.push_back(client(poor[0], {{"CODEFILE", codeFile}},
                            {"ludo-private-join.txt", "ludo-private-price.txt"}));
    finish(joiner);
    creator[0]->stop(SIGTERM);  // still waiting for a friend who can pay
    EXPECT_EQ(stack.coin(poor[0]), 100);
    for (const auto& [key, amount] : stack.ledger(poor[0]))
        EXPECT_EQ(key.first, "PAYMENT") << key.second << " " << amount;
    // The creator's fee, if the server booked it while the table waited, comes back.
    EXPECT_TRUE(eventually([&] { return stack.coin(rich[0]) == 1000; }));
    expectLedgerAudits();
}

}  // namespace
