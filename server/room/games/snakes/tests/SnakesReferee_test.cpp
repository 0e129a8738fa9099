/*
 * Plays Snakes matches in a simulated room and judges them by the transcript and the ledger.
 * makeRoom() installs the fixture's services and attaches the referee, after which players join
 * and run() moves the room on. Scripted players finish whole matches by themselves, while the
 * booster test sends each message by hand because it depends on exact dice values.
 */
#include "games/snakes/SnakesReferee.h"

#include <gtest/gtest.h>

#include "testing/MatchOrder.h"
#include "testing/SimulatedRoom.h"

using namespace kelvora::room;
using sim::SimulatedRoom;
using Json = nlohmann::json;

namespace {

Account account(const std::string& id) {
    return Account{id, "Player " + id, "", 1000, 3, 1};
}

Properties table(int type, int fee) {
    return {{"GameType", std::to_string(type)},
            {"GAME_ENTRY", std::to_string(fee)},
            {"GAME_PRICE", "1"},
            {"UserLimit", "2"},
            {"DOMAIN", "http://127.0.0.1:8480/app/vp3.4/"}};
}

// Keeps the order of the transcript, so neighbours in the result are consecutive messages of that
// tag and back() is the latest.
std::vector<Json> withTag(const std::vector<std::string>& texts, const std::string& tag) {
    std::vector<Json> out;
    for (const auto& t : texts) {
        auto j = Json::parse(t);
        if (j["TAG"] == tag) out.push_back(j);
    }
    return out;
}

class SnakesRefereeTest : public ::testing::Test {
  protected:
    // A fixed seed keeps the dice the same on every run: the first roll is a 1.
    MatchServices services{std::make_shared<MemoryMatchLog>(), [] { return DiceSeed{}; }, nullptr};

    std::unique_ptr<SimulatedRoom> makeRoom(Properties props) {
        auto room = std::make_unique<SimulatedRoom>("snakes", std::move(props),
                                                    Json{{"computer_delay_seconds", 0}}, 2);
        // The services go in before the referee is attached, so the match starts with the
        // fixture's dice seed and log.
        room->shared().get<MatchServices>() = services;
        room->attach(std::make_unique<SnakesReferee>(*room));
        return room;
    }
};

TEST_F(SnakesRefereeTest, AScriptedMatchRunsToAWinnerAndPaysOnce) {
    auto room = makeRoom(table(1, 100));
    for (const char* id : {"11", "12"}) {
        room->ledger.balance[id] = 500;
        ASSERT_TRUE(room->join(account(id), true, ScriptedGame::Snakes));
    }
    ASSERT_TRUE(room->run());
    EXPECT_EQ(checkMatchOrder(room->transcript), "");
    auto result = withTag(room->transcript, "WINNER_PLAYERS");
    ASSERT_EQ(result.size(), 1u);
    std::string winner = result[0]["RESULT"];
    // Two entries of 100 make 200, of which the winner gets 180. Starting from 500, the winner's
    // balance ends at 580.
    EXPECT_EQ(result[0]["VALUE"], "180");
    EXPECT_EQ(room->ledger.balance[winner], 500 - 100 + 180);
    EXPECT_EQ(room->ledger.booked("PAY_PRIZE").size(), 1u);
    EXPECT_EQ(room->ledger.booked("TAKE_FEE").size(), 2u);

    // Walks and jumps: a jump always follows the walk that reached a ladder or a snake.
    auto moves = withTag(room->transcript, "MOVE_GOTI");
    int jumps = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!moves[i]["jump"].get<bool>()) continue;
        ++jumps;
        // A jump cannot be the first move, and the check also keeps the i - 1 below within the
        // list.
        ASSERT_GT(i, 0u);
        int foot = std::stoi(moves[i]["LAST_POSITION"].get<std::string>());
        EXPECT_EQ(moves[i - 1]["TO_POSITION"], moves[i]["LAST_POSITION"]);
        EXPECT_EQ(std::to_string(SnakesBoard::landing(foot)), moves[i]["TO_POSITION"]);
    }
    // Without at least one jump the loop above would have checked nothing.
    EXPECT_GT(jumps, 0);
    auto win = withTag(room->transcript, "GOTI_WIN");
    ASSERT_EQ(win.size(), 1u);
    EXPECT_EQ(win[0]["PLAYER"], winner);
    // The player's own view of goti 1 must agree with the referee that it stands on 100.
    EXPECT_EQ(room->member(winner).player->position(1), 100);
}

TEST_F(SnakesRefereeTest, BoosterWalletIsAnnouncedAndSpent) {
    auto room = makeRoom(table(1, 50));
    for (const char* id : {"11", "12"}) {
        room->ledger.balance[id] = 500;
        // These players are not scripted, so the test itself sends GAME_REQUEST and every later
        // message for them.
        room->join(account(id), false);
        room->say(id, R"({"TAG":"GAME_REQUEST"})");
    }
    room->run(0);
    auto wallets = withTag(room->transcript, "BOOSTER_WALLET");
    ASSERT_EQ(wallets.size(), 2u);
    EXPECT_EQ(wallets[0]["VALUE"], "1");
    room->say("11", R"({"TAG":"BOOSTER_REQUEST"})");  // the Snakes screen sends it without a player
    room->run(0);
    ASSERT_EQ(withTag(room->transcript, "ACTIVE_BOOSTER").size(), 1u);
    room->say("11", R"({"TAG":"DICE_ROLL_DONE","VALUE":"2"})");  // announced 1; 2 is a ladder foot
    room->run(0);
    // Collected afresh because the earlier list was a copy made before the booster was spent. The
    // last wallet has gone from 1 to 0.
    wallets = withTag(room->transcript, "BOOSTER_WALLET");
    EXPECT_EQ(wallets.back()["VALUE"], "0");
    EXPECT_EQ(withTag(room->transcript, "DICE_ROLL_DONE_COMPLETE").back()["VALUE"], "2");
    room->say("11", R"({"TAG":"SELECT_GOTI","POSITION":"1","STEPS":"2"})");
    room->run(0);
    auto moves = withTag(room->transcript, "MOVE_GOTI");
    // One choice yields two moves: the walk from off the board to 2, then the climb from 2 to 23.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]["TO_POSITION"], "2");
    EXPECT_EQ(moves[0]["jump"], false);
    EXPECT_EQ(moves[1]["TO_POSITION"], "23");
    EXPECT_EQ(moves[1]["jump"], true);
}

TEST_F(SnakesRefereeTest, PracticeAgainstTheComputerBooksNoMoney) {
    auto room = makeRoom(table(3, 0));
    // Only one person joins, yet the match must still reach a result, with the computer in the
    // other seat.
    ASSERT_TRUE(room->join(account("11"), true, ScriptedGame::Snakes));
    ASSERT_TRUE(room->run());
    EXPECT_EQ(withTag(room->transcript, "WINNER_PLAYERS").size(), 1u);
    // Recording the match is the one ledger call allowed here; a TAKE_FEE or PAY_PRIZE entry would
    // fail the test.
    for (const auto& call : room->ledger.calls) EXPECT_EQ(call.tag, "MATCH_RECORD");
}

}  // namespace
