// A paid match loses no coin when the API is down at its end, when the server is asked to stop
// in the middle of it, or when the server is killed and started again.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "games/ludo/LudoReferee.h"
#include "match/MatchLogVerifier.h"
#include "match/MatchServices.h"
#include "match/Settler.h"
#include "testing/SimulatedRoom.h"

using namespace kelvora::room;
using sim::SimulatedRoom;
using Json = nlohmann::json;

namespace {

Properties paidTable() {
    return {{"GameType", "1"}, {"GAME_ENTRY", "100"}, {"UserLimit", "2"}};
}

Account account(const std::string& id) {
    return Account{id, "Player " + id, "AVTAR-1", 1000, 0, 0};
}

std::size_t count(const std::vector<std::string>& texts, const std::string& tag) {
    std::size_t n = 0;
    for (const auto& t : texts) n += Json::parse(t)["TAG"] == tag;
    return n;
}

long long sum(const sim::Ledger& ledger, const std::string& tag) {
    long long total = 0;
    for (const auto& b : ledger.booked(tag)) total += std::stoll(b.fields.at("amount"));
    return total;
}

class SettlementTest : public ::testing::Test {
  protected:
    std::unique_ptr<SimulatedRoom> makeRoom(Json settings = Json::object()) {
        settings["computer_delay_seconds"] = 0;
        auto room = std::make_unique<SimulatedRoom>("ludo", paidTable(), settings);
        room->shared().get<MatchServices>().match_log = std::make_shared<NullMatchLog>();
        room->ledger.balance = {{"1", 1000}, {"2", 1000}};
        return room;
    }
};

TEST_F(SettlementTest, APrizeBookedWhileTheApiIsDownIsPaidOnceWhenItIsBack) {
    auto room = makeRoom({{"turn_seconds", 0}, {"booking_retry_seconds", 2}});
    room->attach(std::make_unique<LudoReferee>(*room));
    // Down from the deal on, so every end-of-match booking meets an unreachable API, and back
    // long after the entry fee's five tries would have run out.
    room->after_delivery = [&](const std::string&, const std::string& text) {
        if (Json::parse(text)["TAG"] != "START_DEAL" || !room->ledger.reachable) return;
        room->ledger.reachable = false;
        room->setTimer(std::chrono::seconds(600), [&] { room->ledger.reachable = true; });
    };
    for (const char* id : {"1", "2"}) ASSERT_TRUE(room->join(account(id), true));
    ASSERT_TRUE(room->run());
    EXPECT_TRUE(room->closed()) << "closed once the API has every booking";

    ASSERT_EQ(room->ledger.booked("PAY_PRIZE").size(), 1u);
    EXPECT_EQ(sum(room->ledger, "PAY_PRIZE"), 180);
    EXPECT_EQ(room->ledger.booked("MATCH_RECORD").size(), 1u);
    EXPECT_EQ(room->ledger.balance["1"] + room->ledger.balance["2"], 2000 - 20);
    std::size_t tries = 0;
    for (const auto& c : room->ledger.calls) tries += c.tag == "PAY_PRIZE";
    EXPECT_GT(tries, 5u);
    EXPECT_LT(tries, 30u) << "pauses grow; the API is not hammered";
}

TEST_F(SettlementTest, AStopRefundsEveryFeeOfAMatchWithoutAResult) {
    struct Case {
        const char* label;
        int requests;        // players who sent "GAME_REQUEST"
        bool answers_first;  // the fee bookings were answered before the stop
        long long refunded;  // per player
        bool dealt;
    } cases[] = {
        {"mid-match", 2, true, 100, true},
        {"while the fees are being taken", 2, false, 100, false},
        {"before the match starts", 1, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto room = makeRoom();
        auto log = std::make_shared<MemoryMatchLog>();
        room->shared().get<MatchServices>().match_log = log;
        room->attach(std::make_unique<LudoReferee>(*room));
        for (const char* id : {"1", "2"}) ASSERT_TRUE(room->join(account(id), false));
        for (int i = 0; i < c.requests; ++i)
            room->say(std::to_string(i + 1), R"({"TAG":"GAME_REQUEST"})");
        if (c.answers_first) room->run(0);

        room->game().onServerStopping();
        room->run(0);
        for (const char* id : {"1", "2"}) {
            SCOPED_TRACE(std::string("player ") + id);
            EXPECT_EQ(room->ledger.balance[id], 1000);
        }
        EXPECT_EQ(sum(room->ledger, "REFUND"), 2 * c.refunded);
        EXPECT_TRUE(room->ledger.booked("PAY_PRIZE").empty());
        EXPECT_TRUE(room->ledger.booked("MATCH_RECORD").empty());
        EXPECT_EQ(count(room->transcript, "START_DEAL"), c.dealt ? 1u : 0u);
        // A match cut off after its deal has its seed revealed, to the room and in the log,
        // so its rolls verify like those of a finished one.
        EXPECT_EQ(count(room->transcript, "MATCH_STOPPED"), c.dealt ? 1u : 0u);
        std::istringstream log_text(log->text());
        auto audits = MatchLogVerifier().audit(log_text);
        ASSERT_EQ(audits.size(), c.dealt ? 1u : 0u);
        if (c.dealt) {
            EXPECT_TRUE(audits[0].verified());
            EXPECT_GT(audits[0].rolls_checked, 0u);
            for (const auto& t : room->transcript) {
                Json m = Json::parse(t);
                if (m["TAG"] != "MATCH_STOPPED") continue;
                EXPECT_EQ(m["MATCH_ID"], audits[0].match);
                EXPECT_EQ(m["SEED"].get<std::string>().size(), 64u);
            }
        }

        // Nothing moves the match on after the stop.
        const auto before = room->transcript.size();
        for (const char* id : {"1", "2"}) {
            room->say(id, R"({"TAG":"GAME_REQUEST"})");
            room->say(id, R"({"TAG":"DICE_ROLL_DONE","PLAYER":")" + std::string(id) +
                              R"(","VALUE":"1"})");
        }
        room->run(0);
        EXPECT_EQ(room->transcript.size(), before);
        EXPECT_EQ(room->ledger.booked("TAKE_FEE").size(), c.requests == 2 ? 2u : 0u);
    }
}

TEST_F(SettlementTest, AKilledServerRefundsTheCutOffMatchOnceWhenItStartsAgain) {
    auto dir =
        std::filesystem::temp_directory_path() / ("settlement-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "ludo-settlements.log").string();

    // The server's settler, as its start hook installs it, over the room's API.
    auto room = makeRoom();
    auto settlerOver = [&](sim::Ledger& api) {
        Settler::Io io{
            [&api](std::string tag, ApiFields fields, std::function<void(const ApiReply&)> done) {
                done(api.handle(tag, fields));
            },
            [](std::chrono::milliseconds, std::function<void()>) {}, [](std::string_view) {}};
        return std::make_shared<Settler>(std::make_shared<SettlementJournal>(path), io, 1, 1);
    };
    room->shared().get<MatchServices>().settler = settlerOver(room->ledger);
    room->attach(std::make_unique<LudoReferee>(*room));
    for (const char* id : {"1", "2"}) {
        ASSERT_TRUE(room->join(account(id), false));
        room->say(id, R"({"TAG":"GAME_REQUEST"})");
    }
    room->run(0);
    ASSERT_EQ(count(room->transcript, "START_DEAL"), 1u);
    ASSERT_EQ(room->ledger.balance["1"], 900);

    // Killed: no stop hook runs; only the API's ledger and the journal file remain.
    sim::Ledger api = room->ledger;
    room.reset();

    for (std::size_t start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto settler = settlerOver(api);
        EXPECT_EQ(settler->resume(), start == 1 ? 2u : 0u);
        EXPECT_EQ(settler->pending(), 0u);
        EXPECT_EQ(api.balance["1"], 1000);
        EXPECT_EQ(api.balance["2"], 1000);
        EXPECT_EQ(api.booked("REFUND").size(), 2u);
    }
    std::filesystem::remove_all(dir);
}

// The API refuses a refund for a match whose prize is already booked ("SETTLED"): that answer
// is final, so the booking is asked once, logged once and owed no more after a restart.
TEST_F(SettlementTest, ARefundRefusedAsSettledIsNotAskedAgain) {
    auto dir = std::filesystem::temp_directory_path() /
               ("settlement-refused-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "ludo-settlements.log").string();
    int asked = 0, timers = 0;
    std::vector<std::string> logged;
    Settler::Io io{[&](std::string, ApiFields, std::function<void(const ApiReply&)> done) {
                       ++asked;
                       done(ApiReply{true, "SETTLED", "The match's prize is already booked.", {}});
                   },
                   [&](std::chrono::milliseconds, std::function<void()>) { ++timers; },
                   [&](std::string_view line) { logged.emplace_back(line); }};
    auto journal = std::make_shared<SettlementJournal>(path);
    auto settler = std::make_shared<Settler>(journal, io, 1, 1);
    SettlementBooking fee{
        "TAKE_FEE",
        {{"match_id", "ludo-x"}, {"user_id", "2"}, {"amount", "100"}, {"game", "ludo"}}};
    journal->feeAsked(fee);
    journal->answered(fee);
    SettlementBooking refund = fee;
    refund.tag = "REFUND";
    bool done = false;
    settler->settle("ludo-x", {refund}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(timers, 0);
    EXPECT_EQ(settler->pending(), 0u);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("SETTLED"), std::string::npos) << logged[0];
    EXPECT_TRUE(SettlementJournal(path).unfinished().empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
