// A match written out mid-play and taken up by a fresh referee goes on exactly as the original
// would have: the same rolls under the same commitment, the same moves, the same result, and
// only the result's bookings (the fees were taken where the match began).
#include <gtest/gtest.h>

#include <memory>

#include "games/ludo/LudoReferee.h"
#include "games/snakes/SnakesReferee.h"
#include "match/MatchServices.h"
#include "testing/SimulatedRoom.h"

using namespace kelvora::room;
using sim::SimulatedRoom;
using Json = nlohmann::json;

namespace {

struct Game {
    const char* name;
    ScriptedGame kind;
    std::function<std::unique_ptr<RoomGame>(RoomContext&)> make;
};

const Game kGames[] = {
    {"ludo", ScriptedGame::Ludo,
     [](RoomContext& ctx) { return std::make_unique<LudoReferee>(ctx); }},
    {"snakes", ScriptedGame::Snakes,
     [](RoomContext& ctx) { return std::make_unique<SnakesReferee>(ctx); }},
};

Properties table() {
    return {{"GameType", "1"},
            {"GAME_ENTRY", "50"},
            {"GAME_PRICE", "100"},
            {"UserLimit", "2"},
            {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
}

std::vector<Account> accounts() {
    return {Account{"301", "Asha", "AVTAR-1", 1000, 4, 1},
            Account{"302", "Ravi", "AVTAR-2", 1000, 9, 5}};
}

DiceSeed fixedSeed() {
    DiceSeed s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>(i * 7 + 3);
    return s;
}

std::unique_ptr<SimulatedRoom> makeRoom(const Game& game) {
    auto room =
        std::make_unique<SimulatedRoom>(game.name, table(), Json{{"computer_delay_seconds", 0}}, 2);
    room->shared().get<MatchServices>() =
        MatchServices{std::make_shared<MemoryMatchLog>(), [] { return fixedSeed(); }, nullptr};
    room->attach(game.make(*room));
    for (const auto& a : accounts()) room->ledger.balance[a.user_id] = a.coin;
    return room;
}

// The texts the match sent its room, each as JSON.
std::vector<Json> parsed(const std::vector<std::string>& texts, std::size_t from = 0) {
    std::vector<Json> out;
    for (std::size_t i = from; i < texts.size(); ++i) out.push_back(Json::parse(texts[i]));
    return out;
}

TEST(RefereeSnapshot, ARestoredMatchPlaysOnAsTheOriginalWould) {
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.name);
        // The whole match once, untouched.
        auto whole = makeRoom(game);
        for (const auto& a : accounts()) ASSERT_TRUE(whole->join(a, true, game.kind));
        ASSERT_TRUE(whole->run());
        ASSERT_TRUE(whole->closed());

        for (std::size_t cut : {std::size_t(12), whole->transcript.size() / 2}) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " messages");
            // The same match again, written out once it has sent `cut` messages.
            auto first = makeRoom(game);
            Json snap;
            std::size_t at = 0;
            first->after_delivery = [&](const std::string&, const std::string&) {
                if (!snap.is_null() || first->transcript.size() < cut) return;
                snap = first->game().snapshot();
                at = first->transcript.size();
                first->closeRoom();  // the server that held it is gone
            };
            for (const auto& a : accounts()) ASSERT_TRUE(first->join(a, true, game.kind));
            first->run();
            ASSERT_FALSE(snap.is_null()) << "a match in play can be written out";
            // A copy through text, as it travels between servers.
            snap = Json::parse(snap.dump());

            auto restored = makeRoom(game);
            ASSERT_TRUE(restored->restoreFrom(snap, accounts(), game.kind));
            EXPECT_FALSE(restored->joinable());
            ASSERT_TRUE(restored->run());
            ASSERT_TRUE(restored->closed());

            // Everything from the cut on is what the untouched match sent.
            auto expected = parsed(whole->transcript, at);
            auto got = parsed(restored->transcript);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Under the match id the first room drew (the untouched one drew its own).
                if (got[i].contains("MATCH_ID")) {
                    EXPECT_EQ(got[i]["MATCH_ID"], snap["match"]);
                    got[i].erase("MATCH_ID");
                    expected[i].erase("MATCH_ID");
                }
                ASSERT_EQ(got[i], expected[i]) << i;
            }
            // The result reveals the seed whose commitment the deal showed.
            auto deal = parsed(whole->transcript)[0];
            for (const auto& m : parsed(whole->transcript))
                if (m["TAG"] == "START_DEAL") deal = m;
            EXPECT_EQ(FairDice::commitmentOf([&] {
                          DiceSeed s{};
                          FairDice::parseSeedHex(got.back()["SEED"], s);
                          return s;
                      }()),
                      deal["COMMITMENT"]);

            // Only the result is booked here: the prize and record once, no fee, no refund.
            EXPECT_TRUE(restored->ledger.booked("TAKE_FEE").empty());
            EXPECT_TRUE(restored->ledger.booked("REFUND").empty());
            ASSERT_EQ(restored->ledger.booked("PAY_PRIZE").size(), 1u);
            auto prize = restored->ledger.booked("PAY_PRIZE")[0].fields;
            auto untouched = whole->ledger.booked("PAY_PRIZE")[0].fields;
            EXPECT_EQ(prize["match_id"], snap["match"]);
            EXPECT_EQ(prize["user_id"], untouched["user_id"]);
            EXPECT_EQ(prize["amount"], untouched["amount"]);
            EXPECT_EQ(restored->ledger.booked("MATCH_RECORD").size(), 1u);
        }
    }
}

TEST(RefereeSnapshot, OnlyAMatchInPlayIsWrittenAndABadSnapshotIsRefused) {
    const Game& ludo = kGames[0];
    auto waiting = makeRoom(ludo);
    ASSERT_TRUE(waiting->join(accounts()[0], true));
    EXPECT_TRUE(waiting->game().snapshot().is_null()) << "a table still filling";

    auto playing = makeRoom(ludo);
    Json snap;
    playing->after_delivery = [&](const std::string&, const std::string&) {
        if (snap.is_null() && playing->transcript.size() >= 10) snap = playing->game().snapshot();
    };
    for (const auto& a : accounts()) ASSERT_TRUE(playing->join(a, true));
    playing->run();
    ASSERT_FALSE(snap.is_null());
    EXPECT_TRUE(playing->game().snapshot().is_null()) << "a match with its result";

    struct Case {
        const char* what;
        std::function<void(Json&)> spoil;
    } cases[] = {
        {"another game", [](Json& s) { s["game"] = "snakes"; }},
        {"a seed that is not the one committed to",
         [](Json& s) { s["seed"] = std::string(64, 'a'); }},
        {"other terms", [](Json& s) { s["terms"]["prize"] = 100; }},
        {"a seat missing", [](Json& s) { s["players"].erase(1); }},
        {"a goti off the board", [](Json& s) { s["board"][0][0] = 99; }},
        {"a turn of nobody", [](Json& s) { s["current"] = 5; }},
        {"not JSON of a match", [](Json& s) { s = Json::array(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json bad = snap;
        c.spoil(bad);
        auto room = makeRoom(ludo);
        EXPECT_FALSE(room->restoreFrom(bad, accounts()));
        EXPECT_TRUE(room->game().snapshot().is_null());
    }
    // The untouched snapshot is taken.
    auto room = makeRoom(ludo);
    EXPECT_TRUE(room->restoreFrom(snap, accounts()));
}

}  // namespace
