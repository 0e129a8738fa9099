// A room server node killed (SIGKILL of a real kelvora-room) with matches open: the nodes left
// settle them once it stays gone, each booking once, and the killed node, started again, does
// not settle them a second time.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "testing/NodeLossCluster.h"
#include "testing/ScriptedClient.h"
#include "testing/ScriptedPlayer.h"

using namespace kelvora::room;
using namespace kelvora::room::testing;
using Json = nlohmann::json;

namespace {

class ClusterSettlement : public NodeLossCluster {
  protected:
    void SetUp() override {
        startCluster({"settle",
                      0,
                      [](RoomServerSettings& s) { s.settle_dead_node = std::chrono::seconds(1); },
                      {}});
    }
    // Seats two players at one paid table and waits for the deal: both fees are taken.
    std::vector<std::unique_ptr<RoomTestClient>> startMatch(const std::string& a,
                                                            const std::string& b) {
        std::vector<std::unique_ptr<RoomTestClient>> seats;
        seats.push_back(player(a));
        seats.push_back(player(b));
        Json terms{{"GameType", 1},
                   {"GAME_ENTRY", 50},
                   {"GAME_PRICE", 100},
                   {"UserLimit", "2"},
                   {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
        std::string room = seats[0]->findOrCreate("One2One", 2, terms);
        EXPECT_FALSE(room.empty());
        EXPECT_EQ(seats[1]->findOrCreate("One2One", 2, terms), room);
        return seats;
    }
    // Requests of `tag` as (match, user) pairs, once there are `n` (or after 10 s).
    std::vector<std::pair<std::string, std::string>> booked(const std::string& tag, std::size_t n) {
        for (int i = 0; i < 200 && api.requests(tag).size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : api.requests(tag))
            out.emplace_back(r.at("match_id"), r.count("user_id") ? r.at("user_id") : "");
        return out;
    }
};

TEST_F(ClusterSettlement, AKilledNodesMatchesAreSettledOnceByTheOthers) {
    startProcess();
    // Match B is dealt and then left in the middle.
    auto b = startMatch("b1", "b2");
    std::vector<std::unique_ptr<ScriptedPlayer>> scripted_b;
    for (auto& c : b) {
        scripted_b.push_back(std::make_unique<ScriptedPlayer>(c->user(), ScriptedGame::Ludo));
        c->chat(scripted_b.back()->gameRequest());
    }
    for (auto& c : b) ASSERT_TRUE(c->waitChat(std::string(kServerSender), "START_DEAL"));
    ASSERT_EQ(booked("TAKE_FEE", 2).size(), 2u);
    const std::string match_b = api.requests("TAKE_FEE").at(0).at("match_id");

    // Match A is played to its end while the API does not answer: its result is recorded,
    // not yet booked, when the node dies.
    auto a = startMatch("a1", "a2");
    std::vector<std::unique_ptr<ScriptedPlayer>> scripted_a;
    for (auto& c : a)
        scripted_a.push_back(std::make_unique<ScriptedPlayer>(c->user(), ScriptedGame::Ludo));
    std::vector<std::thread> seats;
    std::vector<std::vector<std::string>> seen(2);
    for (int i = 0; i < 2; ++i)
        seats.emplace_back([&, i] { seen[i] = playSeat(*a[i], *scripted_a[i]); });
    // The API goes quiet once A's fees are taken.
    EXPECT_EQ(booked("TAKE_FEE", 4).size(), 4u);  // no ASSERT: the seats are still playing
    api.setUnreachable(true);
    for (auto& t : seats) t.join();
    ASSERT_TRUE(scripted_a[0]->finished() && scripted_a[1]->finished());
    const std::string winner = Json::parse(seen[0].back())["RESULT"][0]["PLAYER_ID"];
    // The result is journaled and both matches' records reach Redis a moment later.
    auto owing = [&] { return redis_client->call({"SCARD", "kelvora:ludo:owing:n3"}).integer; };
    for (int i = 0; i < 100 && owing() != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(owing(), 2);

    stopProcess(SIGKILL);
    api.setUnreachable(false);

    // One refund per fee of B; A's prize and record, and no refund of A.
    booked("REFUND", 2);
    booked("PAY_PRIZE", 1);
    booked("MATCH_RECORD", 1);
    std::this_thread::sleep_for(std::chrono::seconds(3));  // room for a second claim to show
    auto refunds = booked("REFUND", 0);
    std::set<std::pair<std::string, std::string>> want{{match_b, "b1"}, {match_b, "b2"}};
    EXPECT_EQ(std::multiset(refunds.begin(), refunds.end()),
              std::multiset(want.begin(), want.end()));
    ASSERT_EQ(booked("PAY_PRIZE", 0).size(), 1u);
    EXPECT_EQ(booked("PAY_PRIZE", 0)[0].second, winner);
    EXPECT_EQ(booked("MATCH_RECORD", 0).size(), 1u);
    EXPECT_NE(booked("PAY_PRIZE", 0)[0].first, match_b);
    for (const char* id : {"b1", "b2"}) EXPECT_EQ(api.balance(id), 1000) << id;
    EXPECT_EQ(redis_client->call({"EXISTS", "kelvora:ludo:owing:n3"}).integer, 0);
    EXPECT_EQ(redis_client->call({"EXISTS", "kelvora:ludo:owes:" + match_b}).integer, 0)
        << "a settled match's record goes";

    // The killed node starts again on its journal: what the others settled is not sent again.
    std::size_t before = api.requests().size();
    startProcess();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::size_t settlements = 0;
    auto all = api.requests();
    for (std::size_t i = before; i < all.size(); ++i)
        for (const char* tag : {"REFUND", "PAY_PRIZE", "MATCH_RECORD"})
            settlements += all[i].count("TAG") && all[i].at("TAG") == tag;
    EXPECT_EQ(settlements, 0u);
    EXPECT_EQ(booked("REFUND", 0).size(), 2u);
}

}  // namespace
