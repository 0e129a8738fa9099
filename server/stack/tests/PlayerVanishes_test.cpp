// A paid one-on-one where one player's connection drops after the fees and never comes back:
// once the recovery allowance runs out the other player wins and is paid, once.
#include "support/StackTest.h"
#include "testing/ScriptedClient.h"

using namespace kelvora::stack;
using kelvora::room::ScriptedGame;

namespace {

struct Game {
    const char* name;
    ScriptedGame kind;
    const char* history_tag;
};

// Names the case in test listings.
void PrintTo(const Game& c, std::ostream* out) {
    *out << c.name;
}

class PlayerVanishes : public StackTest, public ::testing::WithParamInterface<Game> {};

TEST_P(PlayerVanishes, TheOneWhoStaysWinsThePrize) {
    const Game& g = GetParam();
    ASSERT_TRUE(stack.startRoom(g.name));
    std::vector<Player> ps = players(2, 1000);
    Table table(stack.roomPort(g.name), ps, tableProperties(1, 50, 2));
    ASSERT_TRUE(table.seated()) << table.failure();
    for (std::size_t i = 0; i < ps.size(); ++i)
        table.client(i).chat(kelvora::room::ScriptedPlayer(ps[i].id, g.kind).gameRequest());
    ASSERT_TRUE(eventually([&] { return stack.coin(ps[0]) == 950 && stack.coin(ps[1]) == 950; }))
        << stack.roomOutput(g.name);

    table.client(1).drop();
    // The staying player reads the match from its start (the frames are kept) and plays on.
    kelvora::room::ScriptedPlayer stays(ps[0].id, g.kind);
    kelvora::room::playSeat(table.client(0), stays, std::chrono::seconds(10));
    ASSERT_TRUE(stays.finished()) << stack.roomOutput(g.name);
    EXPECT_EQ(winnerOf(stays.result()), ps[0].id) << stays.result().dump();
    const std::string matchId = stays.result().value("MATCH_ID", "");

    EXPECT_TRUE(eventually([&] { return stack.coin(ps[0]) == 950 + 90; }));
    EXPECT_EQ(stack.coin(ps[1]), 950);
    EXPECT_EQ((stack.ledger(ps[0])[{"PAY_PRIZE", matchId}]), 90);
    EXPECT_EQ(stack.ledger(ps[1]).count({"PAY_PRIZE", matchId}), 0u);
    EXPECT_TRUE(eventually([&] { return !historyRow(ps[1], g.history_tag, matchId).is_null(); }));
    EXPECT_EQ(historyRow(ps[1], g.history_tag, matchId).value("winner_player", ""), ps[0].id);
    expectLedgerAudits();
}

INSTANTIATE_TEST_SUITE_P(Stack, PlayerVanishes,
                         ::testing::Values(Game{"ludo", ScriptedGame::Ludo, "LUDO_HISTORY"},
                                           Game{"snakes", ScriptedGame::Snakes, "SNAKE_HISTORY"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
