// Real clients choose their Ludo tables in the lobby the way players do: a stake on the
// stake panel for a paid one-on-one, a friends' table whose code one player shares and
// the other types, and a friend's table that costs more than the joiner holds.
#include "support/ClientStackTest.h"

using namespace kelvora::stack;

namespace {

class LobbyTables : public ClientStackTest {};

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
