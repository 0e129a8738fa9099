// The referee is the only authority: while two scripted players play a match, both also
// send a stream of random dice values, choices and booster requests. Replaying what the
// server announced on an independent board shows that every move it made was legal and
// used a value it had rolled (or a granted booster), and the dice log still verifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "games/ludo/LudoBoard.h"
#include "games/ludo/LudoReferee.h"
#include "match/MatchLogVerifier.h"
#include "testing/SimulatedRoom.h"

using namespace kelvora::room;
using Json = nlohmann::json;

namespace {

// Room messages carry numbers as strings or as JSON integers, and both are read alike here. Text
// that is not a number makes std::stoi throw, which ends the test instead of passing as a value.
int num(const Json& v) {
    return v.is_string() ? std::stoi(v.get<std::string>()) : v.get<int>();
}

// Checks the announced match against the rules; returns the first problem or "".
std::string replayProblems(const std::vector<std::string>& transcript) {
    // A player's seat is its index in ROOM_DATA, the same order in which the colours are handed to
    // the board.
    std::map<std::string, int> seatOf;
    std::optional<LudoBoard> board;
    std::vector<int> remaining;
    int announced = 0;
    bool boosterGranted = false;
    // Cuts the last replayed move caused on the board. Each must be announced, in this order,
    // before another move.
    std::vector<LudoBoard::Cut> expectedCuts;
    // Entering takes a 1 or a 6 alike; with both rolled, the next offer's values tell which.
    std::vector<int> entryChoices, beforeEntry;
    for (const auto& text : transcript) {
        Json m = Json::parse(text);
        std::string tag = m["TAG"];
        if (tag == "ROOM_INFO") {
            std::vector<int> colors;
            seatOf.clear();
            for (auto& e : m["ROOM_DATA"]) {
                seatOf[e["PLAYER_ID"]] = static_cast<int>(colors.size());
                colors.push_back(num(e["COLOR"]));
            }
            board.emplace(colors);
        } else if (tag == "READY_GOTI" && !entryChoices.empty()) {
            // The last entry could have used more than one value, so its candidates are tried in
            // turn. With 1, 6 and 3 rolled, an offer of 3 and 6 means the 1 was spent. Both lists
            // are sorted because only their contents have to agree.
            std::vector<int> offered;
            for (auto& v : m["STEPS"]) offered.push_back(num(v));
            std::sort(offered.begin(), offered.end());
            bool matched = false;
            for (int c : entryChoices) {
                std::vector<int> left = beforeEntry;
                // Erases a single occurrence, so a value rolled twice stays available once. The
                // search always finds one, since every candidate was taken from this same list.
                left.erase(std::find(left.begin(), left.end(), c));
                std::sort(left.begin(), left.end());
                if (left == offered) {
                    remaining = left;
                    matched = true;
                    break;
                }
            }
            if (!matched) return "offered values no entry leaves: " + text;
            entryChoices.clear();
        } else if (tag == "DICE_ROLL") {
            // Each new roll withdraws the booster grant, so a booster excuses a differing value
            // for one roll only.
            announced = num(m["VALUE"]);
            boosterGranted = false;
        } else if (tag == "ACTIVE_BOOSTER") {
            boosterGranted = true;
        } else if (tag == "DICE_ROLL_DONE_COMPLETE") {
            if (num(m["VALUE"]) != announced && !boosterGranted)
                return "a value never rolled: " + text;
            // STEPS holds the full list of values open to the player, so it replaces the old list
            // instead of adding to it.
            remaining.clear();
            for (auto& v : m["STEPS"]) remaining.push_back(num(v));
        } else if (tag == "MOVE_GOTI") {
            int seat = seatOf.at(m["PLAYER"]);
            int goti = num(m["FROM_POSITION"]), from = num(m["LAST_POSITION"]),
                to = num(m["TO_POSITION"]);
            // A target of -1 reports a goti sent off the board. It is compared with the front of
            // the queue and not played, because the board's own move already produced the cut.
            if (to == -1) {
                if (expectedCuts.empty() || expectedCuts.front().seat != seat ||
                    expectedCuts.front().goti != goti || expectedCuts.front().from != from)
                    return "a cut the rules do not make: " + text;
                expectedCuts.erase(expectedCuts.begin());
                continue;
            }
            if (!expectedCuts.empty()) return "a cut was not announced before " + text;
            if (board->position(seat, goti) != from) return "moved from the wrong place: " + text;
            std::optional<int> used;
            // Takes the first remaining value that is legal and fits the announced distance: going
            // from 20 to 24 needs a 4. Entering always ends on 0, so there the distance cannot
            // tell which value was spent.
            for (int v : remaining)
                if (board->canMove(seat, goti, v) && (from == -1 ? to == 0 : to == from + v) &&
                    !used)
                    used = v;
            if (!used) return "a move no rolled value allows: " + text;
            entryChoices.clear();
            // Collects the distinct values that could have made this entry. With fewer than two
            // there is nothing to settle and the first match stands.
            if (from == -1)
                for (int v : remaining)
                    if (board->canMove(seat, goti, v) &&
                        std::find(entryChoices.begin(), entryChoices.end(), v) ==
                            entryChoices.end())
                        entryChoices.push_back(v);
            if (entryChoices.size() < 2) entryChoices.clear();
            // Saved before the erase below, because a later READY_GOTI has to take each candidate
            // from the complete list. Until then the value erased for an ambiguous entry is
            // provisional.
            beforeEntry = remaining;
            remaining.erase(std::find(remaining.begin(), remaining.end(), *used));
            expectedCuts = board->move(seat, goti, *used).cuts;
        }
    }
    return expectedCuts.empty() ? "" : "cuts missing at the end";
}

TEST(RefereeAuthority, RandomMessagesFromPlayersNeverBendTheRules) {
    // One log is shared by all twenty matches, so the audit at the end covers every one of them.
    auto log = std::make_shared<MemoryMatchLog>();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("noise seed " + std::to_string(seed));
        sim::SimulatedRoom room("ludo",
                                {{"GameType", "1"}, {"GAME_ENTRY", "100"}, {"UserLimit", "2"}},
                                {{"turn_seconds", 0}, {"boosters_per_player", 2}});
        room.shared().get<MatchServices>().match_log = log;
        room.attach(std::make_unique<LudoReferee>(room));
        // Seeding the noise with the loop number lets a failing seed from the trace be replayed
        // with the same random sequence.
        std::mt19937 noise(seed);
        room.after_delivery = [&](const std::string& user, const std::string&) {
            // Roughly one delivery in three is answered with noise, sent in the name of the player
            // who got the message.
            if (noise() % 3) return;
            std::string v = std::to_string(noise() % 8);  // 0..7: some values out of range
            // Positions run from 0 to 5, and the last text has the wrong types altogether: a
            // position that is no number and an empty list for STEPS.
            const std::string texts[] = {
                R"({"TAG":"DICE_ROLL_DONE","VALUE":")" + v + R"("})",
                R"({"TAG":"SELECT_GOTI","POSITION":")" + std::to_string(noise() % 6) +
                    R"(","STEPS":")" + v + R"("})",
                R"({"TAG":"BOOSTER_REQUEST"})",
                R"({"TAG":"SELECT_GOTI","POSITION":"x","STEPS":[]})",
            };
            room.say(user, texts[noise() % 4]);
        };
        for (const char* id : {"1", "2"}) {
            room.ledger.balance[id] = 1000;
            ASSERT_TRUE(room.join(Account{id, id, "", 1000, 0, 0}, true));
        }
        ASSERT_TRUE(room.run());
        ASSERT_TRUE(room.closed());
        EXPECT_EQ(replayProblems(room.transcript), "");
        EXPECT_EQ(room.ledger.booked("PAY_PRIZE").size(), 1u);
        // Both start with 1000 and pay 100 to enter. The pair ends 20 short of 2000, which leaves
        // 180 of the 200 as the prize.
        EXPECT_EQ(room.ledger.balance["1"] + room.ledger.balance["2"], 2000 - 20);
    }
    std::stringstream in(log->text());
    for (const auto& audit : MatchLogVerifier().audit(in))
        EXPECT_TRUE(audit.verified()) << audit.match;
}

}  // namespace
