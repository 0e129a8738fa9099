// Real clients on the real servers: the desktop client, driven headless by its autoplay
// player, signs in through its screens, sits at a Ludo table the way a stake panel opens
// one and plays it to the result. Money is checked through "USER_INFO" and the ledger.
#include "support/ClientStackTest.h"

using namespace kelvora::stack;

namespace {

class ClientLudoMatch : public ClientStackTest {
  protected:
    // A client that signs in as `p` and plays the table (as the autoplay's ludo-table
    // command writes it) to its result.
    std::unique_ptr<ChildProcess> client(const Player& p, const std::string& mode, int fee) {
        return ClientStackTest::client(p, {{"MODE", mode}, {"FEE", std::to_string(fee)}},
                                       {"ludo-match.txt"});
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
