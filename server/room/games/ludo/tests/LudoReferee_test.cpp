/*
 * Plays Ludo matches in a simulated room and judges them by what comes out: the transcript, the
 * members' inboxes, the ledger and the match log. A test picks its services, builds a room with
 * makeRoom, seats players and then either lets them play by themselves or speaks for them with
 * say. After say, run(0) lets the room react before anything is checked. Dice are scripted through
 * services.seed_source, which has to be set before makeRoom copies the services into the room.
 */
#include "games/ludo/LudoReferee.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

#include "match/MatchLogVerifier.h"
#include "testing/MatchOrder.h"
#include "testing/SimulatedRoom.h"

using namespace kelvora::room;
using sim::SimulatedRoom;
using Json = nlohmann::json;

namespace {

// The 7 and 2 come back as TOTAL_MATCH and WON_MATCH in the room info test. The coin here is part
// of the account and separate from room->ledger.balance, which the tests set on their own.
Account account(const std::string& id, long long coin = 1000) {
    return Account{id, "Player " + id, "AVTAR-2", coin, 7, 2};
}

// Room properties as a client sends them; "GAME_PRICE" is deliberately a lie.
Properties table(int type, int fee, const std::string& limit = "2") {
    // Numbers travel as strings. In the tests below type 3 is a practice table and type 4 a
    // private one; the limit is what the client claims, and the referee may seat a different
    // number.
    return {{"GameType", std::to_string(type)},
            {"GAME_ENTRY", std::to_string(fee)},
            {"GAME_PRICE", "99999"},
            {"UserLimit", limit},
            {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
}

std::vector<Json> parsed(const std::vector<std::string>& texts) {
    std::vector<Json> out;
    for (const auto& t : texts) out.push_back(Json::parse(t));
    return out;
}

// Matches keep transcript order, so back() is the latest message with that tag. A text that is not
// JSON makes the parser throw and fails the calling test.
std::vector<Json> withTag(const std::vector<std::string>& texts, const std::string& tag) {
    std::vector<Json> out;
    for (auto& j : parsed(texts))
        if (j["TAG"] == tag) out.push_back(j);
    return out;
}

// Searches by brute force: the counter is spread over the first eight bytes, lowest byte first, so
// 258 gives 2, 1 and then zeros. The loop ends only on a match, so wanted values must lie in 1..6.
// Three fixed rolls take about 6 * 6 * 6 = 216 tries on average, and each further roll multiplies
// that by six.
DiceSeed seedWithFirstRolls(std::vector<int> wanted) {
    for (std::uint64_t i = 0;; ++i) {
        DiceSeed s{};
        for (int b = 0; b < 8; ++b) s[b] = static_cast<unsigned char>(i >> (8 * b));
        // The dice are built anew for each candidate, because rolling advances them and the wanted
        // values must be the very first rolls.
        FairDice d(s);
        bool ok = true;
        for (int w : wanted) ok = ok && d.roll() == w;
        if (ok) return s;
    }
}

class LudoRefereeTest : public ::testing::Test {
  protected:
    // Tests that loop over cases call this again by hand. It gives the next case an empty log and
    // drops a seed source that the previous case may have set.
    void SetUp() override {
        log = std::make_shared<MemoryMatchLog>();
        services = MatchServices{log, nullptr, nullptr};
    }

    std::unique_ptr<SimulatedRoom> makeRoom(Properties props, Json settings = Json::object()) {
        // Computer players answer without delay unless a test asks for one, which keeps full
        // matches short. A value given by the test is left alone.
        if (!settings.contains("computer_delay_seconds")) settings["computer_delay_seconds"] = 0;
        auto room = std::make_unique<SimulatedRoom>("ludo", std::move(props), settings);
        // This assignment copies the services, so changing the fixture's member afterwards does
        // not reach a room that already exists. The log is a shared pointer, which is why the test
        // can still read what the room writes.
        room->shared().get<MatchServices>() = services;
        room->attach(std::make_unique<LudoReferee>(*room));
        return room;
    }
    // The cast holds because makeRoom attaches a LudoReferee to every room it returns.
    LudoReferee& referee(SimulatedRoom& room) { return static_cast<LudoReferee&>(room.game()); }

    // Expects exactly one match in the log, so a test that plays several must call SetUp between
    // them. The roll count guards against an audit that passes because it looked at too little.
    void expectVerifiedLog(std::size_t rolls) {
        std::stringstream in(log->text());
        auto audits = MatchLogVerifier().audit(in);
        ASSERT_EQ(audits.size(), 1u);
        EXPECT_TRUE(audits[0].verified());
        EXPECT_EQ(audits[0].rolls_checked, rolls);
    }

    std::shared_ptr<MemoryMatchLog> log;
    MatchServices services;  // what every room made by makeRoom shares
};

TEST_F(LudoRefereeTest, ScriptedMatchesRunToAResultAndBookFeesAndPrizeOnce) {
    struct Case {
        int type, fee, seats;
        long long prize;
    } cases[] = {{1, 50, 2, 90}, {2, 250, 4, 900}, {4, 1000, 2, 1800}};
    // The prize is the pot less a tenth: 2 * 50 = 100 pays 90, 4 * 250 = 1000 pays 900 and 2 *
    // 1000 = 2000 pays 1800.
    for (const auto& c : cases) {
        SetUp();
        auto room = makeRoom(table(c.type, c.fee, std::to_string(c.seats)));
        std::vector<std::string> ids;
        for (int i = 0; i < c.seats; ++i) {
            ids.push_back(std::to_string(100 + i));
            room->ledger.balance[ids.back()] = 5000;
            // With true the simulated player announces itself and plays its own turns. With false
            // it sends nothing until the test speaks for it.
            ASSERT_TRUE(room->join(account(ids.back()), true));
        }
        EXPECT_FALSE(room->join(account("999"), true)) << "a full table takes nobody";
        ASSERT_TRUE(room->run());
        ASSERT_TRUE(room->closed());
        SCOPED_TRACE("mode " + std::to_string(c.type));

        EXPECT_EQ(checkMatchOrder(room->transcript), "");
        auto result = withTag(room->transcript, "WINNER_PLAYER");
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0]["VALUE"], std::to_string(c.prize));
        ASSERT_EQ(result[0]["RESULT"].size(), static_cast<std::size_t>(c.seats));
        for (int place = 0; place < c.seats; ++place)
            EXPECT_EQ(result[0]["RESULT"][place]["POSITION"], std::to_string(place + 1));
        std::string winner = result[0]["RESULT"][0]["PLAYER_ID"];

        // Colours are distinct and seat everyone; every player saw the same match.
        auto info = withTag(room->transcript, "ROOM_INFO").back();
        std::set<std::string> colors;
        for (auto& e : info["ROOM_DATA"]) colors.insert(e["COLOR"].get<std::string>());
        EXPECT_EQ(colors.size(), static_cast<std::size_t>(c.seats));
        // Compares whole messages, so a player who was shown another seed, prize or ranking than
        // the transcript holds would fail here.
        for (const auto& id : ids) EXPECT_EQ(room->member(id).player->result(), result[0]);

        // Money: each fee once, the prize once, one record; nothing minted or lost but the
        // commission.
        EXPECT_EQ(room->ledger.booked("TAKE_FEE").size(), static_cast<std::size_t>(c.seats));
        ASSERT_EQ(room->ledger.booked("PAY_PRIZE").size(), 1u);
        EXPECT_EQ(room->ledger.booked("PAY_PRIZE")[0].fields["user_id"], winner);
        EXPECT_EQ(room->ledger.booked("PAY_PRIZE")[0].fields["amount"], std::to_string(c.prize));
        EXPECT_EQ(room->ledger.booked("MATCH_RECORD").size(), 1u);
        EXPECT_TRUE(room->ledger.booked("REFUND").empty());
        long long total = 0;
        for (const auto& id : ids) total += room->ledger.balance[id];
        // For the first case this is 10000 - (100 - 90) = 9990. Summing over all players catches a
        // double or missing booking whoever it hits.
        EXPECT_EQ(total, 5000LL * c.seats - (c.fee * c.seats - c.prize));
        // In the first case the winner ends with 5000 - 50 + 90 = 5040.
        EXPECT_EQ(room->ledger.balance[winner], 5000 - c.fee + c.prize);

        // The seed shown at the end is the one committed to at the start, and it gives every roll.
        auto deal = withTag(room->transcript, "START_DEAL")[0];
        DiceSeed seed{};
        ASSERT_TRUE(FairDice::parseSeedHex(result[0]["SEED"], seed));
        EXPECT_EQ(FairDice::commitmentOf(seed), deal["COMMITMENT"]);
        // Counts the announced rolls, so a roll shown to the players but missing from the audited
        // log makes the numbers differ.
        expectVerifiedLog(withTag(room->transcript, "DICE_ROLL").size());
    }
}

TEST_F(LudoRefereeTest, PracticeAgainstTheComputerIsFreeAndPlayedToTheEnd) {
    auto room = makeRoom(table(3, 500, "4"));  // a practice table that claims a fee
    ASSERT_TRUE(room->join(account("7"), true));
    EXPECT_FALSE(room->join(account("8"), true)) << "practice seats one real player";
    ASSERT_TRUE(room->run());
    EXPECT_EQ(checkMatchOrder(room->transcript), "");
    auto info = withTag(room->transcript, "ROOM_INFO").back();
    // One real player sits at a table for four, so the computer fills the other three seats.
    EXPECT_EQ(info["ROOM_DATA"].size(), 4u);
    ASSERT_EQ(withTag(room->transcript, "WINNER_PLAYER").size(), 1u);
    EXPECT_EQ(withTag(room->transcript, "WINNER_PLAYER")[0]["VALUE"], "0");
    // The ledger calls are walked instead of the balances, because a fee taken and refunded would
    // leave the balance unchanged.
    for (const auto& call : room->ledger.calls)
        EXPECT_EQ(call.tag, "MATCH_RECORD") << "no money moves in practice";
}

TEST_F(LudoRefereeTest, APracticeMatchEndsWhenItsPlayerLeaves) {
    auto room = makeRoom(table(3, 0, "4"), {{"computer_delay_seconds", 1}});
    // The player joins silent and only asks for the game, so the match is still open when the
    // player leaves. The run after that has to end it without any real player.
    ASSERT_TRUE(room->join(account("7"), false));
    room->say("7", R"({"TAG":"GAME_REQUEST"})");
    room->run(10);
    room->leave("7");
    ASSERT_TRUE(room->run());
    auto result = withTag(room->transcript, "WINNER_PLAYER");
    ASSERT_EQ(result.size(), 1u);
    // Whoever leaves is ranked last, even against computer players.
    EXPECT_EQ(result[0]["RESULT"].back()["PLAYER_ID"], "7");
    EXPECT_TRUE(room->closed());
}

TEST_F(LudoRefereeTest, ComputerPlayersTakeTheirTimeAtAHumanPace) {
    auto room = makeRoom(table(3, 0), {{"computer_delay_seconds", 1.5}});
    ASSERT_TRUE(room->join(account("7"), true));
    ASSERT_TRUE(room->run());
    // Writing the bound as i + 1 < size() keeps it right for an empty transcript, where size() - 1
    // would wrap around to a huge unsigned number.
    for (std::size_t i = 0; i + 1 < room->transcript.size(); ++i) {
        auto m = Json::parse(room->transcript[i]);
        auto n = Json::parse(room->transcript[i + 1]);
        // Just those pairs count in which the completed roll directly follows its announcement.
        // The two times then belong to the same roll, and their difference is the computer's
        // pause.
        if (m["TAG"] == "DICE_ROLL" && m["PLAYER"] == "cpu-1" &&
            n["TAG"] == "DICE_ROLL_DONE_COMPLETE") {
            EXPECT_GE(room->transcript_times[i + 1] - room->transcript_times[i], 1.5);
        }
    }
}

TEST_F(LudoRefereeTest, TheRefereeIgnoresWhatItDidNotOffer) {
    services.seed_source = ([] { return DiceSeed{}; });  // rolls 1, 3, 4, ...
    auto room = makeRoom(table(1, 50));
    for (const char* id : {"1", "2"}) {
        room->ledger.balance[id] = 100;
        room->join(account(id), false);
        room->say(id, R"({"TAG":"GAME_REQUEST"})");
    }
    room->run(0);
    // Both requests must have led to a dealt match by now; otherwise the attempts below would be
    // ignored for the wrong reason, namely that nothing is in play.
    ASSERT_EQ(referee(*room).phase(), TurnReferee::Phase::Playing);
    auto roll = withTag(room->transcript, "DICE_ROLL").back();
    ASSERT_EQ(roll["PLAYER"], "1");
    ASSERT_EQ(roll["VALUE"], "1");

    // Screening replaces a claimed PLAYER with the real sender, so player 2 posing as player 1
    // would never reach the referee that way. Those rows are sent raw, which tests the referee's
    // own check of who is speaking.
    struct Attempt {
        const char* what;
        const char* from;
        const char* text;
        bool raw;
    } rollAttempts[] = {
        {"a value that was not announced", "1",
         R"({"TAG":"DICE_ROLL_DONE","PLAYER":"1","VALUE":"6"})", false},
        {"a roll out of turn", "2", R"({"TAG":"DICE_ROLL_DONE","PLAYER":"2","VALUE":"1"})", false},
        {"a roll claiming the player on turn", "2",
         R"({"TAG":"DICE_ROLL_DONE","PLAYER":"1","VALUE":"1"})", true},
        {"a choice before the roll", "1",
         R"({"TAG":"SELECT_GOTI","POSITION":"1","STEPS":"1","PLAYER":"1"})", false},
        {"a booster value never granted", "1",
         R"({"TAG":"DICE_ROLL_DONE","PLAYER":"1","VALUE":"5"})", false},
    };
    for (const auto& a : rollAttempts) {
        // The size is taken before speaking and compared after run(0), so any public reaction,
        // even a harmless one, counts as a failure.
        auto before = room->transcript.size();
        room->say(a.from, a.text, a.raw);
        room->run(0);
        EXPECT_EQ(room->transcript.size(), before) << a.what;
    }

    room->say("1", R"({"TAG":"DICE_ROLL_DONE","PLAYER":"1","VALUE":"1"})");
    room->run(0);
    ASSERT_EQ(withTag(room->transcript, "READY_GOTI").size(), 4u);  // any goti may enter with a 1
    Attempt selectAttempts[] = {
        {"a value not rolled", "1",
         R"({"TAG":"SELECT_GOTI","POSITION":"1","STEPS":"6","PLAYER":"1"})", false},
        {"a goti that does not exist", "1",
         R"({"TAG":"SELECT_GOTI","POSITION":"5","STEPS":"1","PLAYER":"1"})", false},
        {"a choice out of turn", "2",
         R"({"TAG":"SELECT_GOTI","POSITION":"1","STEPS":"1","PLAYER":"2"})", false},
        {"a choice claiming the player on turn", "2",
         R"({"TAG":"SELECT_GOTI","POSITION":"1","STEPS":"1","PLAYER":"1"})", true},
    };
    // Two of the four attempts come from player 1, and each brings the four offers again. With the
    // first round that makes 4 + 4 + 4 = 12 in that inbox, while the attempts by player 2 add
    // none. The transcript must not grow, since the repeated offers are private.
    for (const auto& a : selectAttempts) {
        auto before = room->transcript.size();
        room->say(a.from, a.text, a.raw);
        room->run(0);
        EXPECT_EQ(room->transcript.size(), before) << a.what;
        EXPECT_EQ(referee(*room).board()->position(0, 1), -1) << a.what;
    }
    // A refused choice from the player on turn gets the offers again, privately.
    EXPECT_EQ(withTag(room->member("1").inbox, "READY_GOTI").size(), 4u * 3);

    room->say("1", R"({"TAG":"SELECT_GOTI","POSITION":"1","STEPS":"1","PLAYER":"1"})");
    room->run(0);
    auto move = withTag(room->transcript, "MOVE_GOTI").back();
    EXPECT_EQ(move["LAST_POSITION"], "-1");
    EXPECT_EQ(move["TO_POSITION"], "0");
    // A 1 brings a goti in but earns no further roll, so the turn passes on.
    EXPECT_EQ(withTag(room->transcript, "TURN").back()["PLAYER"], "2");
}

TEST_F(LudoRefereeTest, ThreeSixesCancelTheTurn) {
    services.seed_source = ([] { return seedWithFirstRolls({6, 6, 6}); });
    auto room = makeRoom(table(1, 50));
    for (const char* id : {"1", "2"}) {
        room->ledger.balance[id] = 100;
        room->join(account(id), false);
        room->say(id, R"({"TAG":"GAME_REQUEST"})");
    }
    room->run(0);
    std::vector<std::string> steps;
    for (int i = 0; i < 3; ++i) {
        // PLAYER is left out here and the roll still counts, because the referee goes by who sent
        // it.
        room->say("1", R"({"TAG":"DICE_ROLL_DONE","VALUE":"6"})");
        room->run(0);
        steps.push_back(
            withTag(room->transcript, "DICE_ROLL_DONE_COMPLETE").back()["STEPS"].dump());
    }
    // The first two sixes collect as usable steps. The third empties the list, including the two
    // sixes already earned.
    EXPECT_EQ(steps, (std::vector<std::string>{"[6]", "[6,6]", "[]"}));
    // No goti is offered between the sixes either: after a six the player rolls again before
    // choosing, so a cancelled turn has nothing on the board to undo.
    EXPECT_TRUE(withTag(room->transcript, "READY_GOTI").empty());
    EXPECT_EQ(withTag(room->transcript, "TURN").back()["PLAYER"], "2");
}

TEST_F(LudoRefereeTest, ACutOrAGotiHomeEarnsAnExtraTurn) {
    struct Case {
        const char* what;
        int red_at, yellow_at;  // Red's goti 1 and Yellow's goti 1, in their own steps
        std::vector<std::string> expected;
    } cases[] = {
        // Yellow's step 31 is track square 5, Red's step 5.
        {"a cut", 3, 31, {"MOVE_GOTI 1 3>5", "MOVE_GOTI 2 31>-1", "TURN 1"}},
        {"home", 54, -1, {"MOVE_GOTI 1 54>56", "GOTI_WIN 1", "TURN 1"}},
        {"neither", 10, 31, {"MOVE_GOTI 1 10>12", "TURN 2"}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Only the first roll is fixed. The cases stop at the next TURN, so later values do not
        // matter.
        services.seed_source = ([] { return seedWithFirstRolls({2}); });
        auto room = makeRoom(table(1, 50));
        for (const char* id : {"1", "2"}) {
            room->ledger.balance[id] = 100;
            room->join(account(id), false);
            room->say(id, R"({"TAG":"GAME_REQUEST"})");
        }
        room->run(0);
        // Positions can be placed only after run(0) has dealt the match, since board() is null
        // before that. Seat 1 plays Yellow at a table of two, so its step 31 lands on (26 + 31) %
        // 52 = 5, where Red arrives with 3 + 2.
        referee(*room).board()->setPosition(0, 1, c.red_at);
        referee(*room).board()->setPosition(1, 1, c.yellow_at);
        room->say("1", R"({"TAG":"DICE_ROLL_DONE","VALUE":"2"})");
        room->run(0);
        // Taken after the roll is done, so the comparison starts with the messages caused by the
        // choice of a goti.
        auto before = room->transcript.size();
        room->say("1", R"({"TAG":"SELECT_GOTI","POSITION":"1","STEPS":"2"})");
        room->run(0);
        std::vector<std::string> got;
        // Other tags are skipped, so the expected lists need not name the offers and rolls around
        // a move. An extra turn shows as TURN for player 1 again.
        for (auto i = before; i < room->transcript.size(); ++i) {
            auto m = Json::parse(room->transcript[i]);
            std::string tag = m["TAG"];
            if (tag == "MOVE_GOTI")
                got.push_back(tag + " " + m["PLAYER"].get<std::string>() + " " +
                              m["LAST_POSITION"].get<std::string>() + ">" +
                              m["TO_POSITION"].get<std::string>());
            else if (tag == "GOTI_WIN" || tag == "TURN")
                got.push_back(tag + " " + m["PLAYER"].get<std::string>());
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(LudoRefereeTest, ABoosterLetsThePlayerPickTheValueOnce) {
    services.seed_source = ([] { return DiceSeed{}; });  // player 1 is announced a 1
    auto room = makeRoom(table(1, 50));
    for (const char* id : {"1", "2"}) {
        room->ledger.balance[id] = 100;
        room->join(account(id), false);
        room->say(id, R"({"TAG":"GAME_REQUEST"})");
    }
    room->run(0);
    EXPECT_EQ(withTag(room->transcript, "DICE_ROLL").back()["BOOSTER"], "1");
    room->say("1", R"({"TAG":"BOOSTER_REQUEST","PLAYER":"1"})");
    room->run(0);
    EXPECT_EQ(withTag(room->transcript, "ACTIVE_BOOSTER").size(), 1u);
    // The announced value is 1, and without a booster this same message is ignored, as
    // TheRefereeIgnoresWhatItDidNotOffer shows. Here it stands because the booster was activated
    // first.
    room->say("1", R"({"TAG":"DICE_ROLL_DONE","VALUE":"6"})");
    room->run(0);
    auto done = withTag(room->transcript, "DICE_ROLL_DONE_COMPLETE").back();
    EXPECT_EQ(done["VALUE"], "6");
    auto again = withTag(room->transcript, "DICE_ROLL").back();  // a six rolls again
    EXPECT_EQ(again["BOOSTER"], "0");
    room->say("1", R"({"TAG":"BOOSTER_REQUEST","PLAYER":"1"})");
    room->run(0);
    // The count is still 1 after the second request, so the player's single booster was used up by
    // the first.
    EXPECT_EQ(withTag(room->transcript, "ACTIVE_BOOSTER").size(), 1u) << "no booster left";
    EXPECT_NE(log->text().find("\"event\":\"booster\""), std::string::npos);
}

TEST_F(LudoRefereeTest, MissedTurnsAndLeavingPutAPlayerOut) {
    struct Case {
        const char* what;
        std::function<void(SimulatedRoom&)> act;
        // In the first case nobody acts, so both players miss in turn. Player 1 started and
        // reaches three misses first, which ends the match before player 2 gets a third.
        std::vector<std::string> misses;  // "player:count" in order
    } cases[] = {
        {"three missed turns", [](SimulatedRoom&) {}, {"1:1", "2:1", "1:2", "2:2", "1:3"}},
        {"leaving the room", [](SimulatedRoom& r) { r.leave("1"); }, {}},
        {"the quit button", [](SimulatedRoom& r) { r.say("1", R"({"TAG":"LEAVE_GAME"})"); }, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto room = makeRoom(table(1, 100));
        for (const char* id : {"1", "2"}) {
            room->ledger.balance[id] = 100;
            room->join(account(id), false);
            room->say(id, R"({"TAG":"GAME_REQUEST"})");
        }
        room->run(0);
        // The action comes after run(0), when the match is dealt and the fees are taken. Going out
        // at this point therefore costs the fee.
        c.act(*room);
        ASSERT_TRUE(room->run()) << c.what;
        std::vector<std::string> misses;
        for (auto& m : withTag(room->transcript, "TURN_MISS"))
            misses.push_back(m["PLAYER_ID"].get<std::string>() + ":" +
                             m["VALUE"].get<std::string>());
        EXPECT_EQ(misses, c.misses) << c.what;
        auto result = withTag(room->transcript, "WINNER_PLAYER");
        ASSERT_EQ(result.size(), 1u) << c.what;
        EXPECT_EQ(result[0]["RESULT"][0]["PLAYER_ID"], "2") << c.what;
        EXPECT_EQ(result[0]["RESULT"][1]["PLAYER_ID"], "1") << c.what;
        // Player 2 paid 100 of 100 and wins the pot of 200 less a tenth, 180. Player 1 is left
        // with 0 and gets no refund for leaving.
        EXPECT_EQ(room->ledger.balance["2"], 180) << c.what;
        EXPECT_EQ(room->ledger.balance["1"], 0) << c.what;
    }
}

TEST_F(LudoRefereeTest, PlayersWhoGoOutRankLastTheLastToGoFirst) {
    auto room = makeRoom(table(2, 50, "4"));
    for (const char* id : {"101", "102", "103", "104"}) {
        room->ledger.balance[id] = 100;
        ASSERT_TRUE(room->join(account(id), true));
    }
    std::size_t delivered = 0;
    // The hook lets players go out in the middle of a running match. Comparing with == makes each
    // exit happen once, and 400 before 800 fixes the order that the ranking is checked against.
    room->after_delivery = [&](const std::string&, const std::string&) {
        ++delivered;
        if (delivered == 400) room->leave("101");
        if (delivered == 800) room->say("102", R"({"TAG":"LEAVE_GAME"})");
    };
    ASSERT_TRUE(room->run());
    auto result = withTag(room->transcript, "WINNER_PLAYER");
    ASSERT_EQ(result.size(), 1u);
    auto ranking = result[0]["RESULT"];
    ASSERT_EQ(ranking.size(), 4u);
    // Player 102 stayed in longer and so ranks above 101, who went first.
    EXPECT_EQ(ranking[2]["PLAYER_ID"], "102");
    EXPECT_EQ(ranking[3]["PLAYER_ID"], "101");
    EXPECT_EQ(result[0]["VALUE"], "180");  // the pot of four seats, whoever is left
    // The gotis of a player who goes out leave the board.
    for (const auto& id : {"101", "102"}) {
        // The ids are C strings, so one side is made a std::string to compare the text and not the
        // pointers. Seats follow the order of joining.
        int seat = id == std::string("101") ? 0 : 1;
        for (int g = 1; g <= 4; ++g) {
            int p = referee(*room).board()->position(seat, g);
            // Base and home are both allowed, because taking a player off the board leaves gotis
            // that had already arrived.
            EXPECT_TRUE(p == -1 || p == 56) << id << " goti " << g << " at " << p;
        }
    }
}

TEST_F(LudoRefereeTest, APlayerWhoCannotPayIsToldThePriceAndNobodyPays) {
    auto room = makeRoom(table(1, 50));
    room->ledger.balance["1"] = 1000;
    room->ledger.balance["2"] = 20;
    ASSERT_TRUE(room->join(account("1"), true));
    ASSERT_TRUE(room->join(account("2", 20), true));
    // The result is not asserted, since a table short of one paying player has no match to finish.
    room->run();
    auto prices = withTag(room->transcript, "ROOM_PRICE");
    ASSERT_FALSE(prices.empty());
    EXPECT_EQ(prices[0]["PLAYER_ID"], "2");
    EXPECT_EQ(prices[0]["VALUE"], "50");
    EXPECT_TRUE(withTag(room->transcript, "START_DEAL").empty());
    EXPECT_TRUE(withTag(room->transcript, "FEE_SUBMIT").empty());
    // Player 1 could pay but keeps the full 1000: one player without the money stops the deal
    // before any fee is booked.
    EXPECT_EQ(room->ledger.balance["1"], 1000);
    EXPECT_EQ(room->ledger.balance["2"], 20);

    // The player's seat is freed; the next one fills it and the match is played on a new
    // match id.
    EXPECT_EQ(room->members(), std::vector<std::string>{"1"});
    room->ledger.balance["3"] = 1000;
    ASSERT_TRUE(room->join(account("3"), true));
    ASSERT_TRUE(room->run());
    EXPECT_EQ(withTag(room->transcript, "WINNER_PLAYER").size(), 1u);
    // The match between 1 and 3 collects 100 and pays 90, so the two balances lose 10 together.
    // The failed start with player 2 leaves no trace in them.
    EXPECT_EQ(room->ledger.balance["1"] + room->ledger.balance["3"], 2000 - 10);
}

TEST_F(LudoRefereeTest, AnUnreachableAccountServiceDelaysTheMatchButNeverDoublesABooking) {
    auto room = makeRoom(table(1, 100));
    // Joining still works while the ledger is unreachable; what waits is the deal, which needs the
    // fees.
    room->ledger.reachable = false;
    for (const char* id : {"1", "2"}) {
        room->ledger.balance[id] = 100;
        ASSERT_TRUE(room->join(account(id), true));
    }
    room->run(60);
    EXPECT_TRUE(withTag(room->transcript, "START_DEAL").empty());
    room->ledger.reachable = true;
    ASSERT_TRUE(room->run());
    ASSERT_EQ(withTag(room->transcript, "START_DEAL").size(), 1u);
    // However often a booking was tried during the outage, it may count once. The balances confirm
    // it: 200 paid in and 180 paid out leave 180.
    EXPECT_EQ(room->ledger.booked("TAKE_FEE").size(), 2u);
    EXPECT_EQ(room->ledger.booked("PAY_PRIZE").size(), 1u);
    EXPECT_EQ(room->ledger.balance["1"] + room->ledger.balance["2"], 180);
}

TEST_F(LudoRefereeTest, ASilentSeatIsFreedForOthers) {
    auto room = makeRoom(table(1, 50));
    room->ledger.balance["1"] = room->ledger.balance["3"] = 1000;
    ASSERT_TRUE(room->join(account("1"), true));
    ASSERT_TRUE(room->join(account("2"), false));  // joins and never announces itself
    // A silent player still holds the seat, so a third one is refused until it is freed.
    EXPECT_FALSE(room->join(account("3"), true));
    // Checking on both sides of the time limit shows that the seat is neither freed too early nor
    // kept for good.
    room->run(29);
    EXPECT_EQ(room->members().size(), 2u);
    room->run(31);
    EXPECT_EQ(room->members(), std::vector<std::string>{"1"});
    ASSERT_TRUE(room->join(account("3"), true));
    ASSERT_TRUE(room->run());
    EXPECT_EQ(withTag(room->transcript, "WINNER_PLAYER").size(), 1u);
}

TEST_F(LudoRefereeTest, TablesTheServerDoesNotPlay) {
    struct Case {
        const char* what;
        Properties props;
    } cases[] = {
        {"a fee outside the stake table", table(1, 75)},
        {"no fee", {{"GameType", "1"}, {"UserLimit", "2"}}},
        {"an unknown mode", table(9, 50)},
    };
    // Such tables are turned down at the join, before anyone sits at them, so no match or fee ever
    // has to be undone.
    for (const auto& c : cases) {
        auto room = makeRoom(c.props);
        EXPECT_FALSE(room->join(account("1"), true)) << c.what;
    }
    auto privateRoom = makeRoom(table(4, 100, "4"));  // claims four seats
    EXPECT_TRUE(privateRoom->join(account("1"), false));
    EXPECT_TRUE(privateRoom->join(account("2"), false));
    EXPECT_FALSE(privateRoom->join(account("3"), false)) << "a private table seats two";
}

TEST_F(LudoRefereeTest, RoomInfoComesFromTheAccountNotFromTheRequest) {
    auto room = makeRoom(table(1, 50));
    room->join(account("1"), false);
    room->say(
        "1",
        R"({"TAG":"GAME_REQUEST","COIN":"999999","DISPLAY_NAME":"Admin","PIC":"x","PLAYER_ID":"1","TOTAL_MATCH":"12","WON_MATCH":"3"})");
    // A lone member already gets ROOM_INFO, so no opponent is needed. The expected values are
    // those of account(), and COLOR 1 is Red for the first seat.
    auto entry = withTag(room->transcript, "ROOM_INFO").back()["ROOM_DATA"][0];
    EXPECT_EQ(entry["DISPLAY_NAME"], "Player 1");
    EXPECT_EQ(entry["PIC"], "AVTAR-2");
    EXPECT_EQ(entry["TOTAL_MATCH"], "7");
    EXPECT_EQ(entry["WON_MATCH"], "2");
    EXPECT_EQ(entry["COLOR"], "1");
}

TEST_F(LudoRefereeTest, ARecoveredPlayerGetsTheBoardAgain) {
    auto room = makeRoom(table(1, 50));
    for (const char* id : {"1", "2"}) {
        room->ledger.balance[id] = 100;
        room->join(account(id), false);
        room->say(id, R"({"TAG":"GAME_REQUEST"})");
    }
    room->run(0);
    // The inbox already holds messages from the start of the match, so its size is kept to cut out
    // what recovery adds.
    auto before = room->member("1").inbox.size();
    room->game().onMemberRecovered("1");
    room->run(0);
    std::vector<std::string> fresh(room->member("1").inbox.begin() + before,
                                   room->member("1").inbox.end());
    // Two seats with four gotis each make 8 positions. Player 2 gets none, since the board is
    // resent to the recovered player alone.
    EXPECT_EQ(withTag(fresh, "RESET_GOTI").size(), 8u);
    EXPECT_EQ(withTag(fresh, "DICE_ROLL").size(), 1u)
        << "the player on turn is asked to roll again";
    EXPECT_TRUE(withTag(room->member("2").inbox, "RESET_GOTI").empty());
}

TEST_F(LudoRefereeTest, AMatchWithoutWinnerEndsInADrawAndRefunds) {
    // Lowering the limit to three turns per player brings the draw about quickly, without
    // scripting any dice.
    auto room = makeRoom(table(1, 100), {{"turns_per_player_before_draw", 3}});
    for (const char* id : {"1", "2"}) {
        room->ledger.balance[id] = 100;
        room->join(account(id), true);
    }
    ASSERT_TRUE(room->run());
    EXPECT_EQ(withTag(room->transcript, "DRAW_GAME").size(), 1u);
    EXPECT_EQ(checkMatchOrder(room->transcript), "");
    EXPECT_EQ(room->ledger.booked("REFUND").size(), 2u);
    // A draw keeps no commission: 100 is taken, 100 comes back, and the balance ends where it
    // began.
    EXPECT_EQ(room->ledger.balance["1"], 100);
    EXPECT_EQ(room->ledger.balance["2"], 100);
    ASSERT_EQ(room->ledger.booked("MATCH_RECORD").size(), 1u);
    EXPECT_EQ(room->ledger.booked("MATCH_RECORD")[0].fields["result"], "DRAW");
}

TEST_F(LudoRefereeTest, ChatAndEmojiAreRelayedFromTheSender) {
    auto room = makeRoom(table(1, 50));
    room->join(account("1"), false);
    room->say("1", R"({"TAG":"CHATTING_START","PLAYER_NAME":"2","CHAT_MSG":"hi"})");
    // Chat is relayed as soon as the player has joined, with no match running. The pair holds the
    // sender and the text, and the text names player 1 although it claimed to be from 2.
    ASSERT_EQ(room->relayed.size(), 1u);
    EXPECT_EQ(room->relayed[0].first, "1");
    EXPECT_EQ(Json::parse(room->relayed[0].second)["PLAYER_NAME"], "1");
}

}  // namespace
