// The room servers' operations: token check, idempotent fees, prizes and refunds, match
// records and everything the app reads from them.
#include "InternalApi.h"

#include <thread>

#include "Admin.h"
#include "BackendTest.h"

using namespace kelvora::api::test;

namespace {

class InternalApiTest : public BackendTest {
  protected:
    // The three booking operations take the same fields, so one helper serves them all. The amount
    // travels as decimal text, and the whole reply comes back so that callers can check the status
    // as well as the new balance.
    Json book(const std::string& tag, const std::string& match, const TestUser& u, int64_t amount) {
        return server->internal(tag, {{"match_id", match},
                                      {"user_id", u.id},
                                      {"amount", std::to_string(amount)},
                                      {"game", "ludo"}});
    }
    // The entry fee and prize of the match are fixed at 50 and 90, whatever the seats say; each
    // player's own prize stands in the players list. That list is sent as JSON text inside a
    // string field, not as nested JSON.
    Json record(const std::string& match, const std::string& game, const std::string& mode,
                const std::string& result, const Json& players) {
        return server->internal("MATCH_RECORD", {{"match_id", match},
                                                 {"game", game},
                                                 {"mode", mode},
                                                 {"entry_fee", "50"},
                                                 {"prize", "90"},
                                                 {"result", result},
                                                 {"players", players.dump()},
                                                 {"commitment", "ab"},
                                                 {"seed", "cd"}});
    }
};

TEST_P(InternalApiTest, VerifyTokenNamesThePlayerAndTheirRecord) {
    TestUser u = server->signUp("9300000001", "", "Ravi");
    Json r = server->internal("VERIFY_TOKEN", {{"token", u.token}, {"game", "ludo"}});
    ASSERT_EQ(r["status"], "OK") << r.dump();
    EXPECT_EQ(r["data"]["user_id"], u.id);
    EXPECT_EQ(r["data"]["name"], "Ravi");
    EXPECT_EQ(r["data"]["image"], "AVTAR-3");
    EXPECT_EQ(r["data"]["coin"], "0");
    EXPECT_EQ(r["data"]["played"], "0");
    // The two refusals differ: a bad token is NOT_VALID, while a good token with an unknown game
    // is INVALID.
    EXPECT_EQ(server->internal("VERIFY_TOKEN", {{"token", "bad"}, {"game", "ludo"}})["status"],
              "NOT_VALID");
    EXPECT_EQ(server->internal("VERIFY_TOKEN", {{"token", u.token}, {"game", "chess"}})["status"],
              "INVALID");
}

// The steps run in order on one account, and each expected balance builds on the one before: 100 -
// 60 = 40, back to 100 with the refund, 190 with the prize, then 130 after the second fee. Moving
// or adding a step changes the numbers that follow it.
TEST_P(InternalApiTest, BookingsAreIdempotentAndNeverOverdraw) {
    TestUser u = server->signUp("9300000002");
    server->buyCoins(u, 100);
    struct Step {
        const char* tag;
        const char* match;
        int64_t amount;
        const char* status;
        const char* coin;
    } steps[] = {
        {"TAKE_FEE", "m1", 60, "OK", "40"},
        {"TAKE_FEE", "m1", 60, "OK", "40"},  // retry: same answer, nothing booked
        {"TAKE_FEE", "m2", 60, "LOW_BALANCE", ""},
        {"REFUND", "m2", 60, "NO_FEE", ""},
        {"REFUND", "m1", 61, "INVALID", ""},  // more than was taken
        {"REFUND", "m1", 60, "OK", "100"},
        {"REFUND", "m1", 60, "OK", "100"},
        {"PAY_PRIZE", "m3", 90, "OK", "190"},
        {"PAY_PRIZE", "m3", 90, "OK", "190"},
        {"TAKE_FEE", "m2", 60, "OK", "130"},  // refused earlier, so nothing was recorded
    };
    for (const Step& s : steps) {
        Json r = book(s.tag, s.match, u, s.amount);
        EXPECT_EQ(r["status"], s.status) << s.tag << " " << s.match << " " << r.dump();
        // An empty coin marks a refused step, for which only the status is checked.
        if (*s.coin) {
            EXPECT_EQ(r["data"]["coin"], s.coin) << s.tag << " " << s.match;
        }
    }
    EXPECT_EQ(server->balance(u), 130);
    EXPECT_EQ(server->internal("PAY_PRIZE", {{"match_id", "m9"},
                                             {"user_id", "999999"},
                                             {"amount", "5"},
                                             {"game", "ludo"}})["status"],
              "INVALID");
    // A negative prize would take coins from the player, so it is refused like a malformed amount.
    EXPECT_EQ(book("PAY_PRIZE", "m9", u, -5)["status"], "INVALID");
    EXPECT_TRUE(kelvora::api::auditLedger(server->server().database()).empty());
}

TEST_P(InternalApiTest, AmountsThatAreNotPositiveWholeCoinsAreRefusedAndTakeNoKey) {
    TestUser u = server->signUp("9300000006");
    server->buyCoins(u, 100);
    // Three operations with nine amounts each give 27 refusals, all for the same match and player.
    // They are sent without the book helper because its integer parameter could not carry texts
    // such as "1.5", " 5" or "+5".
    for (const char* tag : {"TAKE_FEE", "PAY_PRIZE", "REFUND"})
        for (const char* amount : {"0", "00", "-5", "1.5", "0.0", "2e1", " 5", "", "+5"}) {
            Json r = server->internal(
                tag, {{"match_id", "z1"}, {"user_id", u.id}, {"amount", amount}, {"game", "ludo"}});
            EXPECT_EQ(r["status"], "INVALID") << tag << " '" << amount << "' " << r.dump();
        }
    // The refused bookings took no key: the real ones for the same match and player book.
    EXPECT_EQ(book("TAKE_FEE", "z1", u, 30)["data"]["coin"], "70");
    // If a refused attempt had been remembered under this match and player, the valid booking
    // would be answered as its repeat and the balance would not move. Instead it goes 100, 70,
    // 100, 155.
    EXPECT_EQ(book("REFUND", "z1", u, 30)["data"]["coin"], "100");
    EXPECT_EQ(book("PAY_PRIZE", "z1", u, 55)["data"]["coin"], "155");
    EXPECT_EQ(server->balance(u), 155);
    EXPECT_TRUE(kelvora::api::auditLedger(server->server().database()).empty());
}

// A match is paid out or given back, never both: once its prize is booked a refund for it is
// refused, while a refund booked before the prize (a player let go before the start) stays.
TEST_P(InternalApiTest, ARefundAfterTheMatchsPrizeIsRefused) {
    TestUser a = server->signUp("9300000011");
    TestUser b = server->signUp("9300000012");
    server->buyCoins(a, 100);
    server->buyCoins(b, 100);
    ASSERT_EQ(book("TAKE_FEE", "s1", a, 50)["status"], "OK");
    ASSERT_EQ(book("TAKE_FEE", "s1", b, 50)["status"], "OK");
    ASSERT_EQ(book("PAY_PRIZE", "s1", a, 90)["status"], "OK");
    // The loser's refund is refused too: the prize settles the match for all its players, not just
    // for the one who was paid.
    for (const TestUser* u : {&a, &b}) EXPECT_EQ(book("REFUND", "s1", *u, 50)["status"], "SETTLED");
    EXPECT_EQ(book("PAY_PRIZE", "s1", a, 90)["data"]["coin"], "140");  // a repeat still answers
    // The winner has 100 - 50 + 90 = 140 and the loser 50; the refused refunds and the repeated
    // prize added nothing.
    EXPECT_EQ(server->balance(a) + server->balance(b), 190);

    ASSERT_EQ(book("TAKE_FEE", "s2", a, 50)["status"], "OK");
    ASSERT_EQ(book("TAKE_FEE", "s2", b, 50)["status"], "OK");
    ASSERT_EQ(book("REFUND", "s2", b, 50)["status"], "OK");
    // An ordinary refund doesn't settle the match, so the prize still passes. It leaves the winner
    // with 140 - 50 + 45 = 135.
    EXPECT_EQ(book("PAY_PRIZE", "s2", a, 45)["status"], "OK");
    // A repeat is recognised before the settled state is looked at; otherwise a client retrying
    // after a lost reply would be told that its booked refund had been refused.
    EXPECT_EQ(book("REFUND", "s2", b, 50)["data"]["coin"], "50");  // its repeat, not a new one
    EXPECT_EQ(book("REFUND", "s2", a, 50)["status"], "SETTLED");

    // Refunds booked by a node that took the match over settle it: the prize of the node that
    // went on playing it is refused.
    ASSERT_EQ(book("TAKE_FEE", "s3", a, 50)["status"], "OK");
    ASSERT_EQ(book("TAKE_FEE", "s3", b, 50)["status"], "OK");
    ASSERT_EQ(book("REFUND", "s3", b, 50)["status"], "OK");  // given back before the start
    // Only the takeover field sets this refund apart from the one just before it, and it is what
    // makes the match settled against a later prize.
    EXPECT_EQ(server->internal("REFUND", {{"match_id", "s3"},
                                          {"user_id", a.id},
                                          {"amount", "50"},
                                          {"game", "ludo"},
                                          {"takeover", "1"}})["status"],
              "OK");
    EXPECT_EQ(book("PAY_PRIZE", "s3", a, 90)["status"], "SETTLED");
    // Both fees of the third match came back, so the balances are again 135 and 50.
    EXPECT_EQ(server->balance(a) + server->balance(b), 185);
    EXPECT_TRUE(kelvora::api::auditLedger(server->server().database()).empty());
}

// The cut-off node's match record is fenced like its prize: after a takeover's refunds its win
// is not recorded (no history or statistics showing a prize nobody was paid), while a record
// naming a prize that arrives first keeps the takeover's refunds out.
TEST_P(InternalApiTest, AMatchRecordAfterATakeoversRefundsIsRefused) {
    TestUser a = server->signUp("9300000015", "", "Asha");
    TestUser b = server->signUp("9300000016", "", "Bala");
    server->buyCoins(a, 200);
    server->buyCoins(b, 200);
    // The status is returned by value, since the reply it is taken from is gone once the lambda
    // returns.
    auto takeover = [&](const std::string& match, const TestUser& u) {
        return server->internal("REFUND", {{"match_id", match},
                                           {"user_id", u.id},
                                           {"amount", "50"},
                                           {"game", "ludo"},
                                           {"takeover", "1"}})["status"];
    };
    // The first player is always in first place. Only that player's prize and the second player's
    // place vary: place "2" makes a win, place "1" a tie for first.
    auto seats = [&](const char* prizeA, const char* placeB) {
        return Json::array({{{"user_id", a.id}, {"place", "1"}, {"prize", prizeA}},
                            {{"user_id", b.id}, {"place", placeB}, {"prize", "0"}}});
    };
    // All six fees are taken up front, because a takeover can give back only what was booked.
    for (const char* m : {"t1", "t2", "t3"})
        for (const TestUser* u : {&a, &b}) ASSERT_EQ(book("TAKE_FEE", m, *u, 50)["status"], "OK");

    // t1: taken over and given back; the cut-off node's win, with or without a prize, is not
    // recorded, and neither is its prize booked. A draw is recorded (it paid nobody a prize).
    for (const TestUser* u : {&a, &b}) ASSERT_EQ(takeover("t1", *u), "OK");
    EXPECT_EQ(record("t1", "ludo", "OneToOne", "WIN", seats("90", "2"))["status"], "SETTLED");
    // The same win with a prize of 0 is refused as well, so the refusal rests on the result and
    // not on the amount named.
    EXPECT_EQ(record("t1", "ludo", "OneToOne", "WIN", seats("0", "2"))["status"], "SETTLED");
    EXPECT_EQ(book("PAY_PRIZE", "t1", a, 90)["status"], "SETTLED");
    for (const TestUser* u : {&a, &b}) ASSERT_EQ(takeover("t2", *u), "OK");
    EXPECT_EQ(record("t2", "ludo", "OneToOne", "DRAW", seats("0", "1"))["status"], "OK");

    // t3: the record with its prize comes first; the takeover's refunds are refused after it.
    EXPECT_EQ(record("t3", "ludo", "OneToOne", "WIN", seats("90", "2"))["status"], "OK");
    // No prize has been booked yet at this point. The match record alone, by naming one, is enough
    // to keep the refund out.
    EXPECT_EQ(takeover("t3", b), "SETTLED");
    // The record moves no coins itself, so the prize must still be bookable after it. If the
    // record counted as the payment, the winner would never receive the 90.
    EXPECT_EQ(book("PAY_PRIZE", "t3", a, 90)["status"], "OK");

    Json history = server->call("LUDO_HISTORY", {{"user_id", a.id}}, a.token);
    // The two rows are the draw and the win of the third match; the refused first match must not
    // appear.
    ASSERT_EQ(history["data"].size(), 2u) << history.dump();
    for (const auto& row : history["data"]) EXPECT_NE(row["room_id"], "t1");
    Json stats = server->internal("VERIFY_TOKEN", {{"token", a.token}, {"game", "ludo"}});
    EXPECT_EQ(stats["data"]["won"], "1") << "only t3 was won";
    // Six fees of 50 went out, four were refunded through takeovers and one prize of 90 was paid:
    // 400 - 300 + 200 + 90 = 390.
    EXPECT_EQ(server->balance(a) + server->balance(b), 400 - 6 * 50 + 4 * 50 + 90);
    EXPECT_TRUE(kelvora::api::auditLedger(server->server().database()).empty());
}

// The prize and a refund of one match arriving at once on two connections: one of them wins.
TEST_P(InternalApiTest, APrizeAndARefundAtOnceBookOnlyOne) {
    TestUser a = server->signUp("9300000013");
    TestUser b = server->signUp("9300000014");
    // Twenty rounds cost each player at most 200 in fees, so no round can fail for lack of coins.
    server->buyCoins(a, 1000);
    server->buyCoins(b, 1000);
    // One round may happen to run in the same order every time, so the race is repeated, with a
    // new match each round because a settled match can't be used again.
    for (int i = 0; i < 20; ++i) {
        const std::string match = "race-" + std::to_string(i);
        ASSERT_EQ(book("TAKE_FEE", match, a, 10)["status"], "OK");
        ASSERT_EQ(book("TAKE_FEE", match, b, 10)["status"], "OK");
        Json prize, refund;
        // Each thread writes only its own reply, and both are joined before either reply is read,
        // so the replies need no lock.
        std::thread t1([&] { prize = book("PAY_PRIZE", match, a, 18); });
        std::thread t2([&] { refund = book("REFUND", match, b, 10); });
        t1.join();
        t2.join();
        // The prize passes in either order, since this refund carries no takeover mark and so
        // can't settle the match.
        ASSERT_EQ(prize["status"], "OK") << prize.dump();
        // A refund that came first stays (it looked like one before the start); one that came
        // second is refused. Either way the refund of the winner is refused now.
        EXPECT_TRUE(refund["status"] == "OK" || refund["status"] == "SETTLED") << refund.dump();
        // By now the prize is surely booked, so this answer doesn't depend on which thread came
        // first.
        EXPECT_EQ(book("REFUND", match, a, 10)["status"], "SETTLED");
    }
    EXPECT_TRUE(kelvora::api::auditLedger(server->server().database()).empty());
}

TEST_P(InternalApiTest, MatchRecordsFeedHistoriesAndLeaderboards) {
    TestUser a = server->signUp("9300000003", "", "Asha");
    TestUser b = server->signUp("9300000004", "", "Bala");
    Json players = Json::array({{{"user_id", a.id}, {"place", "1"}, {"prize", "90"}},
                                {{"user_id", b.id}, {"place", "2"}, {"prize", "0"}}});
    ASSERT_EQ(record("ludo-1", "ludo", "OneToOne", "WIN", players)["status"], "OK");
    // The repeat is answered OK but must not count again. The single history row, the win amount
    // of 90 and the game count of 2 further down would all show a second copy.
    ASSERT_EQ(record("ludo-1", "ludo", "OneToOne", "WIN", players)["status"], "OK");  // repeat
    Json draw = Json::array({{{"user_id", a.id}, {"place", "1"}, {"prize", "0"}},
                             {{"user_id", b.id}, {"place", "1"}, {"prize", "0"}}});
    ASSERT_EQ(record("snake-1", "snakes", "Private", "DRAW", draw)["status"], "OK");

    Json ludo = server->call("LUDO_HISTORY", {{"user_id", b.id}}, b.token);
    ASSERT_EQ(ludo["data"].size(), 1u);
    EXPECT_EQ(ludo["data"][0]["room_id"], "ludo-1");
    EXPECT_EQ(ludo["data"][0]["join_fee"], "50");
    // The opponent is named from the asking player's side: Bala asks, so the row shows Asha.
    EXPECT_EQ(ludo["data"][0]["opponent"], "Asha");
    EXPECT_EQ(ludo["data"][0]["winner_player"], a.id);
    Json snakes = server->call("SNAKE_HISTORY", {{"user_id", a.id}}, a.token);
    ASSERT_EQ(snakes["data"].size(), 1u);
    // Both players share first place in the draw, and neither is reported as the winner; the field
    // is left empty.
    EXPECT_EQ(snakes["data"][0]["winner_player"], "");

    Json board = server->call("LEADER_BOARD", {}, a.token);
    ASSERT_EQ(board["data"].size(), 2u);
    EXPECT_EQ(board["data"][0]["name"], "Asha");
    // The leaderboard counts matches of both games, the ludo win and the snakes draw, while the
    // winnings come from the win alone.
    EXPECT_EQ(board["data"][0]["game_count"], "2");
    EXPECT_EQ(board["data"][0]["win_amount"], "90");
    EXPECT_EQ(board["data"][0]["prize"], "500");
    Json today = server->call("TODAY_LEADER_BOARD_SCORE", {}, a.token);
    ASSERT_EQ(today["data"].size(), 2u);
    EXPECT_EQ(today["data"][0]["winner_name"], "Asha");
    EXPECT_EQ(today["data"][0]["total"], "2");
    EXPECT_EQ(today["data"][0]["winning"], "90");
    // A shift of two whole days leaves the day of the matches behind, whatever the hour at which
    // the test runs.
    server->advanceClock(2 * 86400);
    EXPECT_EQ(server->call("TODAY_LEADER_BOARD_SCORE", {}, a.token)["data"].size(), 0u);

    Json stats = server->internal("VERIFY_TOKEN", {{"token", a.token}, {"game", "ludo"}});
    // These figures belong to the game asked for: the snakes draw is left out, so one match was
    // played here against two on the leaderboard.
    EXPECT_EQ(stats["data"]["played"], "1");
    EXPECT_EQ(stats["data"]["won"], "1");
}

TEST_P(InternalApiTest, TheGameProfileCountsPaidMatchesAndWinsByTableSize) {
    TestUser a = server->signUp("9300000005", "", "Asha");
    TestUser b = server->signUp("9300000006", "", "Bala");
    TestUser c = server->signUp("9300000007", "", "Chitra");
    TestUser d = server->signUp("9300000008", "", "Dev");
    // Every seat has a prize of 0, so the wins counted below can come only from the result and the
    // place.
    auto seat = [](const TestUser& u, const char* place) {
        return Json{{"user_id", u.id}, {"place", place}, {"prize", "0"}};
    };
    record("m1", "ludo", "OneToOne", "WIN", Json::array({seat(a, "1"), seat(b, "2")}));
    record("m2", "snakes", "Private", "WIN", Json::array({seat(b, "1"), seat(a, "2")}));
    record("m3", "ludo", "OneToFour", "WIN",
           Json::array({seat(a, "1"), seat(b, "2"), seat(c, "3"), seat(d, "4")}));
    record("m4", "ludo", "OneToOne", "DRAW", Json::array({seat(a, "1"), seat(b, "1")}));
    // Practice matches don't count at all. Asha takes part in five recorded matches but her total
    // is 4, and her wins are the first and the third; the shared first place in the drawn match
    // adds none.
    record("m5", "ludo", "Practice", "WIN", Json::array({seat(a, "1")}));
    struct Case {
        const TestUser& who;
        // The expected figures are matches, wins, wins at a table of two and wins at a table of
        // four. Bala played four and won only the private snakes match, which counts as a table of
        // two. Dev sat only at the table of four and lost.
        const char *total, *won, *two, *four;
    } cases[] = {{a, "4", "2", "1", "1"}, {b, "4", "1", "1", "0"}, {d, "1", "0", "0", "0"}};
    for (const Case& k : cases) {
        Json r = server->call("GAME_PROFILE", {{"user_id", k.who.id}}, k.who.token);
        ASSERT_EQ(r["status"], "OK") << r.dump();
        EXPECT_EQ(r["data"]["TOTAL_GAME"], k.total) << k.who.mobile;
        EXPECT_EQ(r["data"]["WON_GAME"], k.won) << k.who.mobile;
        EXPECT_EQ(r["data"]["TWO_PLAYER_WON"], k.two) << k.who.mobile;
        EXPECT_EQ(r["data"]["FOUR_PLAYER_WON"], k.four) << k.who.mobile;
        // The records name a fee of 50 and a prize of 90, yet the balance stays 0: recording a
        // match books nothing.
        EXPECT_EQ(r["data"]["COIN"], "0");
    }
    Json card = server->call("GAME_PROFILE", {{"user_id", a.id}}, a.token);
    EXPECT_EQ(card["data"]["NAME"], "Asha");
    EXPECT_EQ(card["data"]["PIC"], "AVTAR-3");
    // A valid token opens only its owner's profile, not that of another player.
    EXPECT_EQ(server->call("GAME_PROFILE", {{"user_id", a.id}}, b.token)["status"], "NOT_ALLOWED");
}

TEST_P(InternalApiTest, BadMatchRecordsAreRefusedWhole) {
    TestUser a = server->signUp("9300000005");
    Json one = Json::array({{{"user_id", a.id}, {"place", "1"}, {"prize", "0"}}});
    struct Case {
        const char* match;
        const char* game;
        const char* mode;
        const char* result;
        Json players;
    } cases[] = {
        {"", "ludo", "OneToOne", "WIN", one},
        {"x1", "chess", "OneToOne", "WIN", one},
        {"x2", "ludo", "Solo", "WIN", one},
        {"x3", "ludo", "OneToOne", "LOSE", one},
        {"x4", "ludo", "OneToOne", "WIN", Json::array()},
        {"x5", "ludo", "OneToOne", "WIN", Json::array({one[0], one[0]})},
        {"x6", "ludo", "OneToOne", "WIN",
         Json::array({one[0], {{"user_id", "424242"}, {"place", "2"}, {"prize", "0"}}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record(c.match, c.game, c.mode, c.result, c.players)["status"], "INVALID")
            << c.match;
    // The last case pairs this real player with an unknown one. If seats were stored one by one
    // before the whole list was checked, that match would turn up in this history.
    EXPECT_EQ(server->call("LUDO_HISTORY", {{"user_id", a.id}}, a.token)["data"].size(), 0u);
}

KELVORA_ON_BOTH_BACKENDS(InternalApiTest);

}  // namespace
