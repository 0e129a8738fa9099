// A paid match that reaches the turn limit without a winner: a draw gives every fee back,
// once, pays no prize and is recorded without a winner.
#include "support/StackTest.h"
#include "testing/MatchOrder.h"

using namespace kelvora::stack;
using kelvora::room::ScriptedGame;

namespace {

struct Game {
    const char* name;
    ScriptedGame kind;
    const char* history_tag;
};

// Names the case in test listings.
void PrintTo(const Game& g, std::ostream* out) {
    *out << g.name;
}

class DrawnMatch : public StackTest, public ::testing::WithParamInterface<Game> {};

TEST_P(DrawnMatch, RefundsEveryFeeOnceAndPaysNoPrize) {
    const Game& g = GetParam();
    // One turn each is far too few to win.
    stack.setGameSetting(g.name, "turns_per_player_before_draw", 1);
    ASSERT_TRUE(stack.startRoom(g.name));
    std::vector<Player> ps = players(2, 1000);
    Table table(stack.roomPort(g.name), ps, tableProperties(1, 100, 2));
    ASSERT_TRUE(table.seated()) << table.failure();
    Table::Outcome out = table.play(g.kind);
    ASSERT_TRUE(out.finished[0] && out.finished[1]) << stack.roomOutput(g.name);
    EXPECT_EQ(kelvora::room::checkMatchOrder(out.seen[0]), "");
    ASSERT_EQ(out.result.value("TAG", ""), "DRAW_GAME") << out.result.dump();
    const std::string matchId = out.result.value("MATCH_ID", "");

    for (const auto& p : ps) {
        SCOPED_TRACE("player " + p.id);
        EXPECT_TRUE(eventually([&] {
            return stack.coin(p) == 1000 && !historyRow(p, g.history_tag, matchId).is_null();
        })) << stack.coin(p);
        auto rows = stack.ledger(p);
        EXPECT_EQ((rows[{"TAKE_FEE", matchId}]), -100);
        EXPECT_EQ((rows[{"REFUND", matchId}]), 100);
        EXPECT_EQ(rows.count({"PAY_PRIZE", matchId}), 0u);
        EXPECT_EQ(historyRow(p, g.history_tag, matchId).value("winner_player", "?"), "");
        Json rewards = stack.call("REWARD_HISTORY", {{"user_id", p.id}}, p.token);
        EXPECT_TRUE(rewards["data"].empty()) << rewards.dump();
    }
    expectLedgerAudits();
}

INSTANTIATE_TEST_SUITE_P(Stack, DrawnMatch,
                         ::testing::Values(Game{"ludo", ScriptedGame::Ludo, "LUDO_HISTORY"},
                                           Game{"snakes", ScriptedGame::Snakes, "SNAKE_HISTORY"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
