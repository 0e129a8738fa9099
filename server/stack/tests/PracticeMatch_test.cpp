// A practice table against the computer through the real servers: played to the end, shown in
// the player's history, and not a coin moved.
#include <fstream>

#include "match/MatchLogVerifier.h"
#include "support/StackTest.h"
#include "testing/MatchOrder.h"

using namespace kelvora::stack;
using kelvora::room::ScriptedGame;

namespace {

// Plays a practice match for each game and checks that it leaves a history row and a verified dice
// log but no booking. The table is opened with a fee of 50 on purpose, so the free entry has to
// come from the servers. The test waits for the history row before it looks at coins, ledger and
// leaderboard, because those checks expect nothing to have changed and would pass too early
// otherwise.
struct PracticeTable {
    const char* game;
    ScriptedGame kind;
    const char* history_tag;
};

// Names the case in test listings.
void PrintTo(const PracticeTable& c, std::ostream* out) {
    *out << c.game;
}

class PracticeMatch : public StackTest, public ::testing::WithParamInterface<PracticeTable> {};

TEST_P(PracticeMatch, AgainstTheComputerBooksNothingAndStaysOffTheLeaderboard) {
    const PracticeTable& t = GetParam();
    ASSERT_TRUE(stack.startRoom(t.game));
    std::vector<Player> ps = players(1, 1000);
    // A fee on the table is ignored: practice is free whatever the client claims.
    Table table(stack.roomPort(t.game), ps, tableProperties(3, 50, 2));
    ASSERT_TRUE(table.seated()) << table.failure();

    Table::Outcome out = table.play(t.kind);
    std::cout << "[ stack    ] " << t.game << " practice played in " << out.seconds << " s\n";
    ASSERT_TRUE(out.finished[0]) << stack.roomOutput(t.game);
    EXPECT_EQ(kelvora::room::checkMatchOrder(out.seen[0]), "");
    const std::string matchId = out.result.value("MATCH_ID", "");

    // The row is read again below, so the test stops if it never appears.
    ASSERT_TRUE(eventually([&] { return !historyRow(ps[0], t.history_tag, matchId).is_null(); }))
        << stack.roomOutput(t.game);
    Json row = historyRow(ps[0], t.history_tag, matchId);
    EXPECT_EQ(row.value("mode", ""), "Practice");
    EXPECT_EQ(row.value("opponent", ""), "Computer");
    EXPECT_EQ(row.value("join_fee", ""), "0");

    EXPECT_EQ(stack.coin(ps[0]), 1000);
    // A fee taken and refunded would leave the balance at 1000, but its rows would show up here.
    for (const auto& [key, amount] : stack.ledger(ps[0]))
        EXPECT_EQ(key.first, "PAYMENT") << key.second << " " << amount;
    Json board = stack.call("LEADER_BOARD", {{"user_id", ps[0].id}}, ps[0].token);
    // The match is already in the history at this point, so an empty board means practice was left
    // out and not merely late.
    EXPECT_TRUE(board["data"].empty()) << board.dump();
    expectLedgerAudits();

    std::ifstream log(stack.matchLog(t.game));
    auto audits = kelvora::room::MatchLogVerifier().audit(log);
    // Exactly one match may be in the log, which also makes the index below valid.
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_TRUE(audits[0].verified());
}

INSTANTIATE_TEST_SUITE_P(
    Stack, PracticeMatch,
    ::testing::Values(PracticeTable{"ludo", ScriptedGame::Ludo, "LUDO_HISTORY"},
                      PracticeTable{"snakes", ScriptedGame::Snakes, "SNAKE_HISTORY"}),
    [](const auto& info) { return std::string(info.param.game); });

}  // namespace
