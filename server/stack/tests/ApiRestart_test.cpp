// The API server killed during a paid match and started again on the same port and data:
// the fees taken before stay taken once, and the winner is still paid once.
#include <signal.h>

#include "support/StackTest.h"
#include "testing/ScriptedClient.h"

using namespace kelvora::stack;
using kelvora::room::ScriptedGame;

namespace {

struct Outage {
    const char* label;
    bool back_before_result;  // false: the API is still down when the result is booked
};

// Names the case in test listings.
void PrintTo(const Outage& c, std::ostream* out) {
    *out << c.label;
}

class ApiRestart : public StackTest, public ::testing::WithParamInterface<Outage> {};

TEST_P(ApiRestart, MidMatchStillPaysTheWinnerOnce) {
    ASSERT_TRUE(stack.startRoom("ludo"));
    std::vector<Player> ps = players(2, 1000);
    Table table(stack.roomPort("ludo"), ps, tableProperties(1, 50, 2));
    ASSERT_TRUE(table.seated()) << table.failure();
    for (std::size_t i = 0; i < ps.size(); ++i)
        table.client(i).chat(
            kelvora::room::ScriptedPlayer(ps[i].id, ScriptedGame::Ludo).gameRequest());
    ASSERT_TRUE(eventually([&] { return stack.coin(ps[0]) == 950 && stack.coin(ps[1]) == 950; }));

    stack.stopApi(SIGKILL);
    if (GetParam().back_before_result) {
        ASSERT_TRUE(stack.startApi(/*samePort=*/true));
    }
    Table::Outcome out = table.play(ScriptedGame::Ludo);
    ASSERT_TRUE(out.finished[0] && out.finished[1]) << stack.roomOutput("ludo");
    const std::string winner = winnerOf(out.result), matchId = out.result.value("MATCH_ID", "");
    if (!GetParam().back_before_result) {
        // Longer than the room server's booking retries last in these settings.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(stack.startApi(/*samePort=*/true));
    }

    const Player& won = ps[0].id == winner ? ps[0] : ps[1];
    const Player& lost = ps[0].id == winner ? ps[1] : ps[0];
    bool paid = eventually([&] { return stack.coin(won) == 950 + 90; }, std::chrono::seconds(3));
    EXPECT_EQ(stack.coin(lost), 950);
    for (const auto& p : ps) {
        EXPECT_EQ((stack.ledger(p)[{"TAKE_FEE", matchId}]), -50) << p.id;
        EXPECT_EQ((stack.ledger(p)[{"PAY_PRIZE", matchId}]), p.id == winner && paid ? 90 : 0)
            << p.id;
    }
    expectLedgerAudits();
    ASSERT_TRUE(paid) << "the winner's prize (and the match record) must survive an API outage "
                         "longer than a few booking retries";
    EXPECT_TRUE(eventually([&] {
        Json h = stack.call("LUDO_HISTORY", {{"user_id", won.id}}, won.token);
        return h["data"].size() == 1;
    }));
}

INSTANTIATE_TEST_SUITE_P(Stack, ApiRestart,
                         ::testing::Values(Outage{"BackBeforeTheResult", true},
                                           Outage{"DownAtTheResult", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
