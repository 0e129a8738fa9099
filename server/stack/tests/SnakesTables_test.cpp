// Real clients choose their Snakes & Ladders tables in the lobby the way players do: a stake
// on the Snakes & Ladders stake panel for a paid one-on-one, a practice match against the
// computer, and a friends' table whose code one player shares and the other types (after a
// wrong code first).
#include "support/ClientStackTest.h"

using namespace kelvora::stack;

namespace {

class SnakesTables : public ClientStackTest {
  protected:
    // The scripts that sign in, open the Snakes & Ladders lobby and bring a card to the
    // middle (0: one on one, 1: friends, 2: practice), then `then`.
    static std::vector<std::string> lobbyThen(int slides, std::vector<std::string> then) {
        std::vector<std::string> scripts{"snakes-lobby.txt"};
        for (int i = 0; i < slides; ++i) scripts.push_back("snakes-slide.txt");
        scripts.insert(scripts.end(), then.begin(), then.end());
        return scripts;
    }
};

TEST_F(SnakesTables, TwoPlayersChooseTheSameStakeInTheLobbyAndPlayAPaidMatch) {
    std::vector<Player> ps = players(2, 1000);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (const Player& p : ps) {
        clients.push_back(client(p, {{"FEE", "100"}}, lobbyThen(0, {"snakes-stake.txt"})));
        // The first one opens the room; the other finds it.
        if (clients.size() == 1) std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    finish(clients);
    expectOnePaidMatch(ps, 1000, 100, 180, "snakes");
}

TEST_F(SnakesTables, APracticeMatchAgainstTheComputerIsPlayedToItsResultAndBooksNothing) {
    std::vector<Player> ps = players(1, 500);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(client(ps[0], {}, lobbyThen(2, {"snakes-practice.txt"})));
    finish(clients);
    EXPECT_EQ(stack.coin(ps[0]), 500);
    for (const auto& [key, amount] : stack.ledger(ps[0]))
        EXPECT_EQ(key.first, "PAYMENT") << key.second << " " << amount;
    expectLedgerAudits();
}

TEST_F(SnakesTables, AFriendJoinsAPrivateTableByItsSharedCodeAfterAWrongOne) {
    std::vector<Player> ps = players(2, 1000);
    const std::string codeFile = stack.dir() + "/table-code.txt";
    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(client(ps[0], {{"FEE", "250"}, {"CODEFILE", codeFile}},
                             lobbyThen(1, {"snakes-private-create.txt"})));
    clients.push_back(
        client(ps[1], {{"CODEFILE", codeFile}}, lobbyThen(1, {"snakes-private-join.txt"})));
    finish(clients);
    const std::string code = readAll(codeFile);
    ASSERT_GE(code.size(), 8u);
    // The invitation the creator shared names the game, the fee and the code exactly.
    EXPECT_NE(readAll(outputOf(ps[0]))
                  .find("have invited you to play Snake&Ladder in Rs.250 private room on "
                        "Kelvora. Please enter this code " +
                        code.substr(0, code.find('\n')) + " to join your friend at "),
              std::string::npos);
    expectOnePaidMatch(ps, 1000, 250, 450, "snakes");
}

}  // namespace
