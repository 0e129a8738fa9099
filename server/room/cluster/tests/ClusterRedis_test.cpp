// Nodes of one game on a Redis that asks for a password: they sign in, meet across nodes,
// record each entry fee where a survivor reads it before asking the API for it, and count each
// player's creates and failed joins over all of them, each falling back to its own count while
// Redis is away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cluster/ClusterNode.h"
#include "core/RandomIds.h"
#include "core/ServerDirectory.h"
#include "games/ludo/LudoReferee.h"
#include "host/RoomServerHost.h"
#include "kelvora/common/RedisClient.h"
#include "kelvora/common/testing/RedisServer.h"
#include "match/Settler.h"
#include "testing/FakeApiServer.h"
#include "testing/RoomTestClient.h"
#include "testing/ScriptedPlayer.h"

using namespace kelvora::room;
using namespace kelvora::room::testing;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using kelvora::common::RedisAddress;
using kelvora::common::RedisClient;
using kelvora::common::testing::RedisServer;
using Limit = ServerDirectory::Limit;

namespace {

constexpr const char* kPassword = "room-s3cret";

template <class F>
bool eventually(F done, std::chrono::milliseconds up_to = 5s) {
    auto until = std::chrono::steady_clock::now() + up_to;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace

TEST(ClusterRedis, NodesSignInMeetAcrossNodesAndRecordEachFeeBeforeAskingForIt) {
    auto redis = RedisServer::start(kPassword);
    if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
    FakeApiServer api;
    std::string dir = (std::filesystem::temp_directory_path() / "kelvora-fees-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(dir.data()));
    std::vector<std::unique_ptr<RoomServerHost>> nodes;
    for (const char* name : {"p1", "p2"}) {
        RoomServerSettings s;
        s.api_url = api.baseUrl();
        s.server_key = api.serverKey();
        s.game = "ludo";
        s.threads = 1;
        s.redis = redis->url();  // the password comes apart, as from the settings file
        s.redis_password = kPassword;
        s.node = name;
        s.games = {
            {"ludo",
             {{"turn_seconds", 0}, {"settlement_journal", dir + "/" + name + "-settlements.log"}}}};
        RoomGameFactory factory = [](RoomContext& ctx) -> std::unique_ptr<RoomGame> {
            auto& services = ctx.shared().get<MatchServices>();
            if (!services.match_log) services.match_log = std::make_shared<MemoryMatchLog>();
            return std::make_unique<LudoReferee>(ctx);
        };
        nodes.push_back(std::make_unique<RoomServerHost>(s, factory));
        nodes.back()->runStartHooks({Settler::startHook("ludo")});
        nodes.back()->start();
    }
    RedisClient redis_client(RedisAddress::parse(redis->url(), kPassword));
    EXPECT_EQ(redis_client.call({"SMEMBERS", "kelvora:ludo:nodes"}).elements.size(), 2u);

    auto player = [&](const std::string& id, int node) {
        api.addUser("tok-" + id, Account{id, "Name" + id, "AVTAR-1", 1000, 12, 3});
        auto c = std::make_unique<RoomTestClient>("127.0.0.1", nodes.at(node)->port());
        EXPECT_EQ(c->connect(id, "tok-" + id), 0) << "player " << id;
        return c;
    };
    // When the API hears of a fee, the fee's record is already in Redis.
    std::mutex m;
    std::vector<std::string> fees;
    api.onRequest([&](const FormFields& f) {
        if (f.at("TAG") != "TAKE_FEE") return;
        auto r = redis_client.call(
            {"HEXISTS", "kelvora:ludo:owes:" + f.at("match_id"), "fee:" + f.at("user_id")});
        std::lock_guard lock(m);
        fees.push_back(f.at("user_id") + (r.integer == 1 ? " recorded" : " not recorded"));
    });

    // A private table made on p1 is joined by code from p2, relayed over the signed-in pub/sub.
    auto owner = player("901", 0);
    auto guest = player("902", 1);
    Json terms{{"GameType", 4},
               {"GAME_ENTRY", 50},
               {"GAME_PRICE", 100},
               {"UserLimit", "2"},
               {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
    Json created = owner->create("private", "ludo", 2, terms);
    ASSERT_EQ(created.value("code", -1), 0) << created.dump();
    std::string room = created["room"];
    ASSERT_EQ(owner->join(room).value("code", -1), 0);
    Json joined = guest->join(room);
    ASSERT_EQ(joined.value("code", -1), 0) << joined.dump();
    EXPECT_EQ(joined["members"], Json::array({"901", "902"}));

    // Two players of a public table on p1 start their match.
    std::vector<std::unique_ptr<RoomTestClient>> seats;
    seats.push_back(player("903", 0));
    seats.push_back(player("904", 0));
    terms["GameType"] = 1;
    std::string table = seats[0]->findOrCreate("One2One", 2, terms);
    ASSERT_FALSE(table.empty());
    ASSERT_EQ(seats[1]->findOrCreate("One2One", 2, terms), table);
    // Redis slow to write for a moment: the fees wait for their records.
    ASSERT_TRUE(redis_client.call({"CLIENT", "PAUSE", "300", "WRITE"}).ok());
    std::vector<std::unique_ptr<ScriptedPlayer>> scripted;
    for (auto& c : seats) {
        scripted.push_back(std::make_unique<ScriptedPlayer>(c->user(), ScriptedGame::Ludo));
        c->chat(scripted.back()->gameRequest());
    }
    for (auto& c : seats) ASSERT_TRUE(c->waitChat(std::string(kServerSender), "START_DEAL"));
    api.onRequest({});
    std::sort(fees.begin(), fees.end());
    EXPECT_EQ(fees, (std::vector<std::string>{"903 recorded", "904 recorded"}));
    nodes.clear();
    std::filesystem::remove_all(dir);
}

TEST(ClusterRedis, PerUserLimitsCountOverEveryNodeAndPerNodeWhileRedisIsAway) {
    auto redis = RedisServer::start(kPassword);
    if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
    ServerDirectory a(1), b(1);
    auto settings = [&](const char* node) {
        ClusterSettings s{redis->url(), node, "ludo", "127.0.0.1", 1};
        s.redis_password = kPassword;
        return s;
    };
    ClusterNode node_a(settings("a"), a), node_b(settings("b"), b);
    a.mirrorTo(&node_a);
    b.mirrorTo(&node_b);
    RedisClient check(RedisAddress::parse(redis->url(), kPassword));
    // A node's counts go out on its own connection: the player's next sign-in elsewhere is
    // made once they are in.
    auto counted = [&](const std::string& limit, const std::string& user, const char* n) {
        return eventually([&] {
            return check.call({"GET", "kelvora:ludo:limit:" + limit + ":" + user}).text == n;
        });
    };

    // Two failed joins on a; the player signs in on b, which counts them from the start.
    a.count("601", Limit::FailedJoins);
    a.count("601", Limit::FailedJoins);
    ASSERT_TRUE(counted("failed_joins", "601", "2"));
    b.placeSession("secret-b", "601", 0);
    ASSERT_TRUE(eventually([&] { return b.limitReached("601", Limit::FailedJoins, 2); }));
    EXPECT_FALSE(b.limitReached("601", Limit::FailedJoins, 3));
    // One more on b reaches a limit of three on b, and on a once the player is back there.
    b.count("601", Limit::FailedJoins);
    EXPECT_TRUE(eventually([&] { return b.limitReached("601", Limit::FailedJoins, 3); }));
    ASSERT_TRUE(counted("failed_joins", "601", "3"));
    a.placeSession("secret-a", "601", 0);
    EXPECT_TRUE(eventually([&] { return a.limitReached("601", Limit::FailedJoins, 3); }));
    // Each limit and each user has a count of its own.
    EXPECT_FALSE(a.limitReached("601", Limit::Creates, 1));
    EXPECT_FALSE(a.limitReached("602", Limit::FailedJoins, 1));
    b.count("602", Limit::Creates);
    EXPECT_TRUE(eventually([&] { return b.limitReached("602", Limit::Creates, 1); }));
    ASSERT_TRUE(counted("creates", "602", "1"));
    a.placeSession("secret-a2", "602", 0);
    EXPECT_TRUE(eventually([&] { return a.limitReached("602", Limit::Creates, 1); }));
    auto ttl = check.call({"PTTL", "kelvora:ludo:limit:creates:602"});
    EXPECT_GT(ttl.integer, 0);
    EXPECT_LE(ttl.integer, 60000) << "a count lives for its minute only";

    // Redis away: each node goes on with its own count.
    redis->kill();
    for (int i = 0; i < 3; ++i) a.count("603", Limit::FailedJoins);
    EXPECT_TRUE(a.limitReached("603", Limit::FailedJoins, 3));
    EXPECT_FALSE(b.limitReached("603", Limit::FailedJoins, 1));
}
