// Paid tables played to the end through the real servers: every fee, the prize, the match
// record and the dice log are checked afterwards through the API, its admin commands and the
// log itself.
#include <fstream>

#include "match/MatchLogVerifier.h"
#include "support/StackTest.h"
#include "testing/MatchOrder.h"

using namespace kelvora::stack;
using kelvora::room::ScriptedGame;

namespace {

// Plays paid matches on a live room server and compares the results it announces with what the API
// booked. The parameterised test seats funded players, plays to a result, waits for coins and
// history to catch up, and then reads ledgers, leaderboards and the dice log. The match id from
// the result links the history, the ledger rows and the log. Two more tests run four tables at
// once on one server and seat a player who holds less than the fee. Each test finishes with the
// ledger audit, after its bookings have settled.
struct PaidTable {
    const char* label;
    const char* game;
    ScriptedGame kind;
    // Goes to tableProperties and has to agree with mode: in the cases below 1 pairs with
    // OneToOne, 2 with OneToFour and 4 with Private.
    int game_type;
    int seats;
    long long fee;
    const char* mode;
    const char* history_tag;
};

// Names the case in test listings.
void PrintTo(const PaidTable& c, std::ostream* out) {
    *out << c.label;
}

class PaidMatch : public StackTest, public ::testing::WithParamInterface<PaidTable> {};

TEST_P(PaidMatch, TakesEachFeeOncePaysTheWinnerOnceAndRecordsTheMatch) {
    const PaidTable& t = GetParam();
    const long long bought = 1000;
    ASSERT_TRUE(stack.startRoom(t.game)) << stack.roomOutput(t.game);
    std::vector<Player> ps = players(t.seats, bought);
    Table table(stack.roomPort(t.game), ps, tableProperties(t.game_type, t.fee, t.seats));
    ASSERT_TRUE(table.seated()) << table.failure() << "\n" << stack.roomOutput(t.game);

    Table::Outcome out = table.play(t.kind);
    RecordProperty("match_seconds", std::to_string(out.seconds));
    // Each seat must have seen the result and a well-ordered match, so a message lost or misplaced
    // for a loser fails the test too.
    for (std::size_t i = 0; i < ps.size(); ++i) {
        ASSERT_TRUE(out.finished[i]) << ps[i].id << " saw no result\n" << stack.roomOutput(t.game);
        EXPECT_EQ(kelvora::room::checkMatchOrder(out.seen[i]), "") << ps[i].id;
    }
    const std::string matchId = out.result.value("MATCH_ID", "");
    const std::string winner = winnerOf(out.result);
    ASSERT_FALSE(winner.empty()) << "no winner: " << out.result.dump();
    // The house keeps a tenth, in integer division: two seats at 50 make a pot of 100 and a prize
    // of 90, four seats at 100 make 400 and 360.
    const long long pot = t.fee * t.seats, prize = pot - pot / 10;
    EXPECT_EQ(out.result.value("VALUE", ""), std::to_string(prize));

    // Bookings and the record land after the result went out.
    auto expected = [&](const Player& p) { return bought - t.fee + (p.id == winner ? prize : 0); };
    // Coins alone are not enough to wait for: a loser already stands at the final 950 of 1000 once
    // a fee of 50 is taken, before any record exists. A timeout does not end the test, so the
    // checks below still show which figure is off.
    EXPECT_TRUE(eventually([&] {
        for (const auto& p : ps)
            if (stack.coin(p) != expected(p) || historyRow(p, t.history_tag, matchId).is_null())
                return false;
        return true;
    })) << stack.roomOutput(t.game);

    long long total = 0;
    for (const auto& p : ps) {
        SCOPED_TRACE("player " + p.id + (p.id == winner ? " (winner)" : ""));
        long long coin = stack.coin(p);
        total += coin;
        EXPECT_EQ(coin, expected(p));
        // Held in a non-const local because the lookups below use operator[], which reads a
        // missing key as 0. That lets a loser without a PAY_PRIZE row compare equal to 0.
        auto rows = stack.ledger(p);
        long long paidIn = 0;
        for (const auto& [key, amount] : rows)
            if (key.first == "PAYMENT") paidIn += amount;
        EXPECT_EQ(paidIn, bought);
        // The inner parentheses are needed: the macro would otherwise split its arguments at the
        // comma inside the braces.
        EXPECT_EQ((rows[{"TAKE_FEE", matchId}]), -t.fee);
        EXPECT_EQ((rows[{"PAY_PRIZE", matchId}]), p.id == winner ? prize : 0);
        // Counted rather than read, so even a refund row of 0 coins fails.
        EXPECT_EQ((rows.count({"REFUND", matchId})), 0u);

        Json row = historyRow(p, t.history_tag, matchId);
        EXPECT_EQ(row.value("join_fee", ""), std::to_string(t.fee));
        EXPECT_EQ(row.value("winner_player", ""), winner);
        EXPECT_EQ(row.value("mode", ""), t.mode);

        Json payments = stack.call("PAYMENT_HISTORY", {{"user_id", p.id}}, p.token);
        // Stops the test here unless there is exactly one payment, since the next lines index the
        // first row.
        ASSERT_EQ(payments["data"].size(), 1u) << payments.dump();
        EXPECT_EQ(payments["data"][0].value("payed_amount", ""), std::to_string(bought));
        EXPECT_EQ(payments["data"][0].value("status", ""), "1");

        Json rewards = stack.call("REWARD_HISTORY", {{"user_id", p.id}}, p.token);
        EXPECT_EQ(rewards["data"].size(), p.id == winner ? 1u : 0u) << rewards.dump();
        if (p.id == winner && rewards["data"].size() == 1) {
            EXPECT_EQ(rewards["data"][0].value("prize", ""), std::to_string(prize));
        }
    }
    // What the players hold is what they paid in, less the house's tenth of the pot.
    EXPECT_EQ(total, bought * t.seats - pot / 10);
    expectLedgerAudits();

    Json board = stack.call("LEADER_BOARD", {{"user_id", ps[0].id}}, ps[0].token);
    // The losers are on the board as well, and nobody from any other match may be. The prize in
    // the first row then shows that the winner is ranked on top.
    ASSERT_EQ(board["data"].size(), ps.size()) << board.dump();
    EXPECT_EQ(board["data"][0].value("win_amount", ""), std::to_string(prize));
    for (const auto& row : board["data"]) EXPECT_EQ(row.value("game_count", ""), "1");
    Json today = stack.call("TODAY_LEADER_BOARD_SCORE", {{"user_id", ps[0].id}}, ps[0].token);
    ASSERT_EQ(today["data"].size(), ps.size()) << today.dump();
    EXPECT_EQ(today["data"][0].value("winning", ""), std::to_string(prize));

    // The dice of the match check out against the commitment the log opened it with.
    std::ifstream log(stack.matchLog(t.game));
    auto audits = kelvora::room::MatchLogVerifier().audit(log);
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].match, matchId);
    EXPECT_TRUE(audits[0].verified());
    // A log without any checked rolls must not pass as a verified one.
    EXPECT_GT(audits[0].rolls_checked, 0u);
    std::cout << "[ stack    ] " << t.label << ": " << audits[0].rolls_checked << " rolls in "
              << out.seconds << " s\n";
}

// The labels become part of the test names, so they must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Stack, PaidMatch,
    ::testing::Values(
        PaidTable{"LudoOneOnOne", "ludo", ScriptedGame::Ludo, 1, 2, 50, "OneToOne", "LUDO_HISTORY"},
        PaidTable{"LudoFourPlayers", "ludo", ScriptedGame::Ludo, 2, 4, 100, "OneToFour",
                  "LUDO_HISTORY"},
        PaidTable{"LudoPrivate", "ludo", ScriptedGame::Ludo, 4, 2, 500, "Private", "LUDO_HISTORY"},
        PaidTable{"SnakesOneOnOne", "snakes", ScriptedGame::Snakes, 1, 2, 250, "OneToOne",
                  "SNAKE_HISTORY"},
        PaidTable{"SnakesPrivate", "snakes", ScriptedGame::Snakes, 4, 2, 100, "Private",
                  "SNAKE_HISTORY"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StackTest, TablesPlayedAtOnceAreBookedApart) {
    ASSERT_TRUE(stack.startRoom("ludo"));
    // All four fees differ, so a prize or fee booked to the wrong table changes somebody's
    // balance. The prizes are 90, 180, 450 and 900.
    const std::vector<long long> fees{50, 100, 250, 500};
    std::vector<std::vector<Player>> seated;
    std::vector<std::unique_ptr<Table>> tables;
    for (long long fee : fees) {
        seated.push_back(players(2, 1000));
        tables.push_back(std::make_unique<Table>(stack.roomPort("ludo"), seated.back(),
                                                 tableProperties(1, fee, 2)));
        ASSERT_TRUE(tables.back()->seated()) << tables.back()->failure();
    }
    // Sized before the threads start, so each thread writes only its own element and the vector
    // never reallocates under them. No lock is needed as long as the results are read after the
    // joins.
    std::vector<Table::Outcome> outs(tables.size());
    std::vector<std::thread> running;
    // The index is captured by value because the loop goes on changing its own copy while the
    // threads run.
    for (std::size_t i = 0; i < tables.size(); ++i)
        running.emplace_back([&, i] { outs[i] = tables[i]->play(ScriptedGame::Ludo); });
    for (auto& t : running) t.join();

    // A set drops duplicates, so its size equals the number of tables only if each match got an id
    // of its own.
    std::set<std::string> matchIds;
    long long total = 0, commission = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        ASSERT_TRUE(outs[i].finished[0] && outs[i].finished[1]) << "table " << i;
        matchIds.insert(outs[i].result.value("MATCH_ID", ""));
        const std::string winner = winnerOf(outs[i].result);
        const long long prize = fees[i] * 2 - fees[i] * 2 / 10;
        commission += fees[i] * 2 / 10;
        for (const auto& p : seated[i]) {
            long long expected = 1000 - fees[i] + (p.id == winner ? prize : 0);
            // Bookings follow the result, so each balance is polled. At the 250 table the winner
            // settles at 1000 - 250 + 450 = 1200 and the loser at 750.
            EXPECT_TRUE(eventually([&] { return stack.coin(p) == expected; }))
                << "player " << p.id << " of the " << fees[i] << " table: " << stack.coin(p);
            total += stack.coin(p);
        }
    }
    EXPECT_EQ(matchIds.size(), tables.size());
    // The house keeps 10 + 20 + 50 + 100 = 180, which leaves 7820 of the 8000 coins bought.
    EXPECT_EQ(total, 1000 * 2 * static_cast<long long>(tables.size()) - commission);
    expectLedgerAudits();
}

TEST_F(StackTest, APlayerWhoCannotPayIsToldThePriceAndNothingIsKept) {
    ASSERT_TRUE(stack.startRoom("ludo"));
    std::vector<Player> ps = players(1, 1000);
    // The short one's coins come from an operator correction rather than a payment.
    std::vector<Player> poor = players(1, 0);
    // 20 coins are fewer than the fee of 50, yet not zero, so a partial charge would show in the
    // balance.
    CommandResult credited = stack.admin({"adjust", poor[0].id, "20", "stack test credit"});
    ASSERT_EQ(credited.exit_code, 0) << credited.output;
    ps.push_back(poor[0]);
    // Seats follow the order of ps: client 0 can pay, client 1 is the short one.
    Table table(stack.roomPort("ludo"), ps, tableProperties(1, 50, 2));
    ASSERT_TRUE(table.seated()) << table.failure();
    for (std::size_t i = 0; i < ps.size(); ++i)
        table.client(i).chat(
            kelvora::room::ScriptedPlayer(ps[i].id, ScriptedGame::Ludo).gameRequest());

    auto price = table.client(1).waitChat("#server", "ROOM_PRICE");
    ASSERT_TRUE(price) << stack.roomOutput("ludo");
    // The chat frame carries its payload as a string of JSON, which needs a second parse.
    Json msg = Json::parse((*price)["text"].get<std::string>());
    EXPECT_EQ(msg.value("PLAYER_ID", ""), poor[0].id);
    EXPECT_EQ(msg.value("VALUE", ""), "50");
    // The player who can pay must not see a deal start either, because the table lacks one fee.
    EXPECT_TRUE(table.client(0).nothing(
        [](const Json& j) { return j.value("text", "").find("START_DEAL") != std::string::npos; }));

    // The other player's fee, if it was taken first, comes back.
    EXPECT_TRUE(eventually([&] { return stack.coin(ps[0]) == 1000; })) << stack.coin(ps[0]);
    EXPECT_EQ(stack.coin(poor[0]), 20);
    // Looking at the rows and not just the balance also catches a fee that was taken and then
    // given back, which would still leave 20.
    for (const auto& [key, amount] : stack.ledger(poor[0]))
        EXPECT_EQ(key.first, "ADMIN") << key.second << " " << amount;
    expectLedgerAudits();
}

}  // namespace
