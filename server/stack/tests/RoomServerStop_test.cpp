// A room server stopped in the middle of a paid match, then started again: the match can
// never finish, so the players' fees must come back and nothing else may be booked.
#include <signal.h>

#include "support/StackTest.h"

using namespace kelvora::stack;
using kelvora::room::ScriptedGame;

namespace {

struct Stop {
    const char* label;
    int signal;
};

// Names the case in test listings.
void PrintTo(const Stop& c, std::ostream* out) {
    *out << c.label;
}

class RoomServerStop : public StackTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(RoomServerStop, MidMatchGivesTheFeesBackAndPaysNoPrize) {
    ASSERT_TRUE(stack.startRoom("ludo"));
    std::vector<Player> ps = players(2, 1000);
    Table table(stack.roomPort("ludo"), ps, tableProperties(1, 100, 2));
    ASSERT_TRUE(table.seated()) << table.failure();
    // Both announce themselves and then never answer: with the turn clock off the match stays
    // at its first roll.
    for (std::size_t i = 0; i < ps.size(); ++i)
        table.client(i).chat(
            kelvora::room::ScriptedPlayer(ps[i].id, ScriptedGame::Ludo).gameRequest());
    auto roll = table.client(0).waitChat("#server", "DICE_ROLL");
    ASSERT_TRUE(roll) << stack.roomOutput("ludo");
    ASSERT_TRUE(eventually([&] { return stack.coin(ps[0]) == 900 && stack.coin(ps[1]) == 900; }));

    stack.stopRoom("ludo", GetParam().signal);
    ASSERT_TRUE(stack.startRoom("ludo")) << stack.roomOutput("ludo");
    bool refunded =
        eventually([&] { return stack.coin(ps[0]) == 1000 && stack.coin(ps[1]) == 1000; },
                   std::chrono::seconds(3));

    for (const auto& p : ps) {
        SCOPED_TRACE("player " + p.id);
        long long fees = 0, prizes = 0, refunds = 0;
        for (const auto& [key, amount] : stack.ledger(p)) {
            if (key.first == "TAKE_FEE") fees += amount;
            if (key.first == "PAY_PRIZE") prizes += amount;
            if (key.first == "REFUND") refunds += amount;
        }
        EXPECT_EQ(fees, -100) << "the fee is taken once";
        EXPECT_EQ(prizes, 0);
        EXPECT_EQ(refunds, refunded ? 100 : 0) << "a refund, if any, is made once";
        Json history = stack.call("LUDO_HISTORY", {{"user_id", p.id}}, p.token);
        EXPECT_TRUE(history["data"].empty()) << history.dump();
    }
    expectLedgerAudits();
    EXPECT_TRUE(refunded) << "fees of a match cut off by a room server stop (" << GetParam().label
                          << ") were not refunded: " << stack.coin(ps[0]) << " and "
                          << stack.coin(ps[1]) << " coins of 1000 left 3 s after the restart";
}

INSTANTIATE_TEST_SUITE_P(Stack, RoomServerStop,
                         ::testing::Values(Stop{"SIGKILL", SIGKILL}, Stop{"SIGTERM", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
