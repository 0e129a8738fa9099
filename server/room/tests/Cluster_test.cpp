// Three room server nodes of one game sharing a real Redis on loopback: players reaching
// different nodes meet in one room, whose home node runs the referee and relays the others.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

#include "core/RandomIds.h"
#include "games/ludo/LudoReferee.h"
#include "host/RoomServerHost.h"
#include "kelvora/common/RedisClient.h"
#include "kelvora/common/testing/RedisServer.h"
#include "testing/FakeApiServer.h"
#include "testing/MatchOrder.h"
#include "testing/RoomTestClient.h"
#include "testing/ScriptedClient.h"
#include "testing/ScriptedPlayer.h"

using namespace kelvora::room;
using namespace kelvora::room::testing;
using Json = nlohmann::json;
using kelvora::common::RedisAddress;
using kelvora::common::RedisClient;
using kelvora::common::testing::RedisServer;

namespace {

class Cluster : public ::testing::Test {
  protected:
    static constexpr int kNodes = 3;

    void SetUp() override {
        redis = RedisServer::start();
        if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
        for (int i = 0; i < kNodes; ++i) {
            RoomServerSettings s;
            s.api_url = api.baseUrl();
            s.server_key = api.serverKey();
            s.game = "ludo";
            s.threads = 2;  // moves between a node's loops happen too
            s.frames_per_second = 100000;
            s.frame_burst = 100000;
            s.games = {{"ludo", {{"turn_seconds", 0}, {"computer_delay_seconds", 0}}}};
            s.redis = redis->url();
            s.node = "n" + std::to_string(i + 1);
            s.relay_hold = std::chrono::seconds(2);
            RoomGameFactory factory = [](RoomContext& ctx) -> std::unique_ptr<RoomGame> {
                auto& services = ctx.shared().get<MatchServices>();
                if (!services.match_log) services.match_log = std::make_shared<MemoryMatchLog>();
                return std::make_unique<LudoReferee>(ctx);
            };
            nodes.push_back(std::make_unique<RoomServerHost>(s, factory));
            nodes.back()->start();
        }
        redis_client = std::make_unique<RedisClient>(RedisAddress::parse(redis->url()));
    }
    void TearDown() override { nodes.clear(); }

    // A signed-in player of user `id` on node `node` (0-based).
    std::unique_ptr<RoomTestClient> player(const std::string& id, int node, long long coin = 1000) {
        api.addUser("tok-" + id, Account{id, "Name" + id, "AVTAR-1", coin, 12, 3});
        auto c = std::make_unique<RoomTestClient>("127.0.0.1", nodes.at(node)->port());
        EXPECT_EQ(c->connect(id, "tok-" + id), 0) << "player " << id;
        return c;
    }
    static Json table(int type, int fee, const std::string& limit) {
        return Json{{"GameType", type},
                    {"GAME_ENTRY", fee},
                    {"GAME_PRICE", fee * 2},
                    {"UserLimit", limit},
                    {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
    }
    std::string homeOf(const std::string& room) {
        return redis_client->call({"GET", "kelvora:ludo:room:" + room}).text;
    }
    long long waitForRequests(const std::string& tag, std::size_t n) {
        for (int i = 0; i < 100 && api.requests(tag).size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return static_cast<long long>(api.requests(tag).size());
    }
    static int code(const Json& result) {
        return result.is_object() ? result.value("code", -1) : -1;
    }
    // A private table of `owner`, joined and subscribed by both; "" if any step failed.
    static std::string sharedTable(RoomTestClient& owner, RoomTestClient& guest) {
        Json created = owner.create("private", "ludo", 2, table(4, 50, "2"));
        std::string room = created.value("room", "");
        for (RoomTestClient* c : {&owner, &guest})
            if (code(c->join(room)) != 0 || code(c->subscribe(room)) != 0) return "";
        return room;
    }
    // A chat line as the match screen sends it (a referee drops plain text).
    static std::string chatLine(const std::string& text) {
        return Json{{"TAG", "CHATTING_START"}, {"MESSAGE", text}}.dump();
    }

    FakeApiServer api;
    std::unique_ptr<RedisServer> redis;
    std::unique_ptr<RedisClient> redis_client;
    std::vector<std::unique_ptr<RoomServerHost>> nodes;
};

TEST_F(Cluster, PlayersOnTwoNodesMeetAndPlayAPaidMatchBookedOnce) {
    // Each node's heartbeat record, as the API servers read it (the first beats may still be
    // on their way).
    for (int i = 0; i < 50 && redis_client->call({"SCARD", "kelvora:ludo:nodes"}).integer < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(redis_client->call({"SMEMBERS", "kelvora:ludo:nodes"}).elements.size(), 3u);
    auto record = redis_client->call({"HMGET", "kelvora:ludo:node:n2", "host", "port", "tls"});
    ASSERT_EQ(record.elements.size(), 3u);
    EXPECT_EQ(record.elements[0].text, "127.0.0.1");
    EXPECT_EQ(record.elements[1].text, std::to_string(nodes[1]->port()));
    EXPECT_EQ(record.elements[2].text, "0");
    EXPECT_GT(redis_client->call({"PTTL", "kelvora:ludo:node:n2"}).integer, 0);
    std::vector<std::unique_ptr<RoomTestClient>> clients;
    clients.push_back(player("501", 0));
    clients.push_back(player("502", 1));
    Json terms = table(1, 50, "2");
    std::string room = clients[0]->findOrCreate("One2One", 2, terms);
    ASSERT_FALSE(room.empty());
    ASSERT_EQ(clients[1]->findOrCreate("One2One", 2, terms), room);
    EXPECT_EQ(homeOf(room), "n1");

    // Chat and binary updates cross the nodes with the sender stamped by its own node.
    clients[1]->chat(chatLine("hello from n2"));
    ASSERT_TRUE(clients[0]->waitChat("502", "hello from n2"));
    clients[1]->sendBinary(std::string(12, '\x07'));
    auto update = clients[0]->waitBinary();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->size(), 12u + 6u) << "the update carries the sender's id";
    EXPECT_EQ(update->substr(12), std::string("5\0"
                                              "0\0"
                                              "2\0",
                                              6));

    std::vector<std::unique_ptr<ScriptedPlayer>> scripted;
    for (auto& c : clients)
        scripted.push_back(std::make_unique<ScriptedPlayer>(c->user(), ScriptedGame::Ludo));
    std::vector<std::vector<std::string>> seen(2);
    std::vector<std::thread> seats;
    for (int i = 0; i < 2; ++i)
        seats.emplace_back([&, i] { seen[i] = playSeat(*clients[i], *scripted[i]); });
    for (auto& t : seats) t.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(scripted[i]->finished()) << clients[i]->user();
        EXPECT_EQ(checkMatchOrder(seen[i]), "");
    }
    EXPECT_EQ(seen[0], seen[1]) << "both nodes' players see the same match";

    auto result = Json::parse(seen[0].back());
    std::string winner = result["RESULT"][0]["PLAYER_ID"];
    long long prize = std::stoll(result["VALUE"].get<std::string>());
    EXPECT_EQ(waitForRequests("MATCH_RECORD", 1), 1);
    EXPECT_EQ(api.requests("TAKE_FEE").size(), 2u);
    auto prizes = api.requests("PAY_PRIZE");
    ASSERT_EQ(prizes.size(), 1u);
    EXPECT_EQ(prizes[0].at("user_id"), winner);
    for (const char* id : {"501", "502"})
        EXPECT_EQ(api.balance(id), 1000 - 50 + (id == winner ? prize : 0)) << id;
}

TEST_F(Cluster, SimultaneousJoinOrCreatesOnEveryNodeNeverOverfillATable) {
    constexpr int kPlayers = 18;
    std::vector<std::unique_ptr<RoomTestClient>> p;
    for (int i = 0; i < kPlayers; ++i) p.push_back(player(std::to_string(600 + i), i % kNodes));
    Json terms = table(1, 50, "2");
    std::vector<std::future<std::string>> rooms;
    for (auto& c : p)
        rooms.push_back(
            std::async(std::launch::async, [&] { return c->findOrCreate("One2One", 2, terms); }));
    std::map<std::string, int> seated;
    for (auto& f : rooms) {
        std::string room = f.get();
        EXPECT_FALSE(room.empty());
        ++seated[room];
    }
    for (const auto& [room, count] : seated) EXPECT_LE(count, 2) << room;
    int half = 0;
    for (const auto& [room, count] : seated) half += count == 1;
    EXPECT_LE(half, kNodes) << seated.size() << " tables for " << kPlayers;
}

TEST_F(Cluster, APrivateTableMadeOnOneNodeIsJoinedByCodeFromAnother) {
    auto owner = player("701", 0);
    auto guest = player("702", 2);
    Json created = owner->create("private", "ludo", 2, table(4, 50, "2"));
    ASSERT_EQ(code(created), 0);
    std::string room = created["room"];
    ASSERT_EQ(code(owner->join(room)), 0);
    ASSERT_EQ(code(owner->subscribe(room)), 0);
    EXPECT_EQ(homeOf(room), "n1");

    auto joined = guest->join(room);
    ASSERT_EQ(code(joined), 0) << joined.dump();
    EXPECT_EQ(joined["members"], Json::array({"701", "702"}));
    ASSERT_EQ(code(guest->subscribe(room)), 0);
    EXPECT_TRUE(owner->waitFor([](const Json& j) { return j.value("op", "") == "member_joined"; }));
    owner->chat(chatLine("welcome"));
    EXPECT_TRUE(guest->waitChat("701", "welcome"));
    guest->chat(chatLine("thanks"));
    EXPECT_TRUE(owner->waitChat("702", "thanks"));

    // A code no node has is not found, and a full table is refused, across nodes too.
    EXPECT_EQ(code(player("703", 1)->join(randomRoomId())), 2);
    EXPECT_EQ(code(player("704", 1)->join(room)), 6);
}

TEST_F(Cluster, ACodeIsFoundFromEveryNodeAsSoonAsItsCreatorHasIt) {
    // A friend may be faster than Redis: the code is answered only once other nodes find it.
    for (int round = 0; round < 30; ++round) {
        auto owner = player("72" + std::to_string(round), round % 3);
        auto guest = player("73" + std::to_string(round), (round + 1) % 3);
        Json created = owner->create("private", "ludo", 2, table(4, 50, "2"));
        ASSERT_EQ(code(created), 0);
        Json joined = guest->join(created["room"]);
        ASSERT_EQ(code(joined), 0) << "round " << round << ": " << joined.dump();
    }
}

TEST_F(Cluster, ADroppedPlayerRecoversOnAnotherNode) {
    auto owner = player("801", 0);
    auto guest = player("802", 1);
    Json created = owner->create("private", "ludo", 2, table(4, 50, "2"));
    std::string room = created["room"];
    ASSERT_EQ(code(owner->join(room)), 0);
    ASSERT_EQ(code(owner->subscribe(room)), 0);
    ASSERT_EQ(code(guest->join(room)), 0);
    ASSERT_EQ(code(guest->subscribe(room)), 0);

    guest->drop();
    ASSERT_TRUE(owner->waitFor([](const Json& j) { return j.value("op", "") == "user_paused"; }));
    owner->chat(chatLine("while you were away"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The next socket goes to the third node, which knows neither the session nor the room.
    RoomTestClient elsewhere("127.0.0.1", nodes[2]->port());
    ASSERT_TRUE(elsewhere.open());
    auto back = elsewhere.request(Json{{"op", "recover"}, {"session", guest->session()}});
    ASSERT_EQ(code(back), 8) << back.dump();
    EXPECT_EQ(back["room"], room);
    EXPECT_TRUE(elsewhere.waitChat("801", "while you were away"));
    EXPECT_TRUE(owner->waitFor([](const Json& j) { return j.value("op", "") == "user_resumed"; }));
    elsewhere.chat(chatLine("back again"));
    EXPECT_TRUE(owner->waitChat("802", "back again"));

    // The owner signing in again on a third node ends the first session, on its node.
    RoomTestClient again("127.0.0.1", nodes[2]->port());
    ASSERT_EQ(again.connect("801", "tok-801"), 0);
    EXPECT_TRUE(
        owner->waitFor([](const Json& j) { return j.value("op", "") == "session_replaced"; }));
    auto left = elsewhere.waitFor([](const Json& j) { return j.value("op", "") == "member_left"; });
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["user"], "801");
}

TEST_F(Cluster, ANodeGoneEndsTheRelaysThroughIt) {
    auto owner = player("901", 0);
    auto guest = player("902", 1);
    Json created = owner->create("private", "ludo", 2, table(4, 50, "2"));
    std::string room = created["room"];
    ASSERT_EQ(code(owner->join(room)), 0);
    ASSERT_EQ(code(owner->subscribe(room)), 0);
    ASSERT_EQ(code(guest->join(room)), 0);
    ASSERT_EQ(code(guest->subscribe(room)), 0);

    // The guest's node goes: the room's home hears the guest dropped.
    nodes[1].reset();
    EXPECT_TRUE(owner->waitFor([](const Json& j) { return j.value("op", "") == "user_paused"; }));

    // The home of a room goes: a client relayed to it is closed as "going away".
    auto visitor = player("904", 2);
    ASSERT_EQ(code(visitor->join(room)), 6) << "the guest's seat is held while it may recover";
    std::string open_room = owner->create("private", "ludo", 2, table(4, 50, "2"))["room"];
    ASSERT_EQ(code(visitor->join(open_room)), 0);
    nodes[0].reset();
    for (int i = 0; i < 100 && visitor->isOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(visitor->isOpen());
    EXPECT_EQ(visitor->closeCode(), 1001);
}

TEST_F(Cluster, WithoutRedisEachNodePlaysAloneAndMeetsAgainOnceRedisIsBack) {
    redis->kill();
    // Lookups fail at once: the node seats its own players and the match is played and booked.
    std::vector<std::unique_ptr<RoomTestClient>> local;
    local.push_back(player("951", 0));
    local.push_back(player("952", 0));
    Json terms = table(1, 50, "2");
    std::string room = local[0]->findOrCreate("One2One", 2, terms);
    ASSERT_FALSE(room.empty());
    ASSERT_EQ(local[1]->findOrCreate("One2One", 2, terms), room);
    std::vector<std::thread> seats;
    std::vector<std::unique_ptr<ScriptedPlayer>> scripted;
    for (auto& c : local)
        scripted.push_back(std::make_unique<ScriptedPlayer>(c->user(), ScriptedGame::Ludo));
    for (int i = 0; i < 2; ++i) seats.emplace_back([&, i] { playSeat(*local[i], *scripted[i]); });
    for (auto& t : seats) t.join();
    EXPECT_TRUE(scripted[0]->finished() && scripted[1]->finished());
    EXPECT_EQ(waitForRequests("MATCH_RECORD", 1), 1);
    EXPECT_EQ(api.requests("PAY_PRIZE").size(), 1u);

    // Redis comes back empty: the heartbeats refill it and players on two nodes meet again.
    redis->restart();
    for (int i = 0; i < 100 && redis_client->call({"SCARD", "kelvora:ludo:nodes"}).integer < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto a = player("961", 1);
    auto b = player("962", 2);
    std::string again = a->findOrCreate("One2One", 2, terms);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(b->findOrCreate("One2One", 2, terms), again);
}

TEST_F(Cluster, AfterRedisRestartsEmptyTheNodesPublishWhatTheyHoldAgain) {
    auto owner = player("971", 0);
    Json created = owner->create("private", "ludo", 2, table(4, 50, "2"));
    std::string room = created["room"];
    ASSERT_EQ(code(owner->join(room)), 0);
    ASSERT_EQ(code(owner->subscribe(room)), 0);
    auto waiting = player("972", 0);
    Json terms = table(1, 100, "2");
    std::string open_table = waiting->findOrCreate("One2One", 2, terms);
    ASSERT_FALSE(open_table.empty());
    owner->drop();
    ASSERT_TRUE(redis_client->call({"EXISTS", "kelvora:ludo:session:" + owner->session()}).integer);

    redis->restart();
    for (int i = 0; i < 100 && homeOf(room) != "n1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(homeOf(room), "n1") << "the room's record is back";

    // The private table is joined by code from another node, the open public table is found
    // by its terms from a third, and the dropped owner recovers on yet another node.
    auto guest = player("973", 1);
    ASSERT_EQ(code(guest->join(room)), 0);
    ASSERT_EQ(code(guest->subscribe(room)), 0);
    auto second = player("974", 2);
    EXPECT_EQ(second->findOrCreate("One2One", 2, terms), open_table);
    RoomTestClient back("127.0.0.1", nodes[2]->port());
    ASSERT_TRUE(back.open());
    auto recovered = back.request(Json{{"op", "recover"}, {"session", owner->session()}});
    ASSERT_EQ(code(recovered), 8) << recovered.dump();
    EXPECT_EQ(recovered["room"], room);
    back.chat(chatLine("still here"));
    EXPECT_TRUE(guest->waitChat("971", "still here"));
}

TEST_F(Cluster, FramesSentBehindARequestWaitingOnALookupFollowIt) {
    auto owner = player("981", 0);
    Json terms = table(2, 50, "4");
    ASSERT_FALSE(owner->findOrCreate("One2One", 4, terms).empty());
    // Guests on the table's node land on both of its loops (one moves to the table's), and
    // one on another node is relayed. Redis holds the lookups back a while, and each guest
    // sends its chat right behind its join, while the join waits on the lookup.
    std::vector<std::unique_ptr<RoomTestClient>> guests;
    for (int node : {0, 0, 2}) guests.push_back(player(std::to_string(982 + guests.size()), node));
    ASSERT_TRUE(redis_client->call({"CLIENT", "PAUSE", "300"}).ok());
    for (auto& g : guests) {
        g->sendText(Json{{"op", "join_properties"}, {"properties", terms}, {"seq", 1}}.dump());
        g->chat(chatLine("right behind " + g->user()));
    }
    for (auto& g : guests)
        EXPECT_TRUE(owner->waitChat(g->user(), "right behind " + g->user())) << g->user();
}

TEST_F(Cluster, ARelayedClientsNextRoomIsServedByThatRoomsNode) {
    // One private table at home on each node, and open public tables on the first and third.
    std::vector<std::unique_ptr<RoomTestClient>> owners;
    std::vector<std::string> rooms;
    for (int node = 0; node < kNodes; ++node) {
        owners.push_back(player(std::to_string(1101 + node), node));
        rooms.push_back(owners.back()->create("private", "ludo", 2, table(4, 50, "2"))["room"]);
        ASSERT_EQ(code(owners.back()->join(rooms.back())), 0);
        ASSERT_EQ(code(owners.back()->subscribe(rooms.back())), 0);
    }
    auto waiting = player("1104", 0);
    Json terms = table(1, 100, "2");
    ASSERT_FALSE(waiting->findOrCreate("One2One", 2, terms).empty());
    auto waiting_too = player("1106", 2);
    Json other_terms = table(1, 250, "2");
    ASSERT_FALSE(waiting_too->findOrCreate("One2One", 2, other_terms).empty());

    // The traveller's socket stays on the second node throughout; each step is served by
    // the node of the room it asks for, the session going along.
    auto traveller = player("1105", 1);
    struct Step {
        const char* what;
        std::function<Json()> ask;
        RoomTestClient* host;
        bool leaves;  // the traveller leaves the previous step's room
    };
    const std::vector<Step> steps = {
        {"by code, relayed to the first node", [&] { return traveller->join(rooms[0]); },
         owners[0].get(), false},
        {"by code, a room on a third node", [&] { return traveller->join(rooms[2]); },
         owners[2].get(), true},
        {"by properties, a table on the first node",
         [&] { return traveller->joinProperties(terms); }, waiting.get(), true},
        {"a public table's create, its terms at home on the third node",
         [&] {
             Json created = traveller->create("One2One", "ludo", 2, other_terms);
             return code(created) == 0 ? traveller->join(created["room"]) : created;
         },
         waiting_too.get(), true},
        {"by code, a room on its own node", [&] { return traveller->join(rooms[1]); },
         owners[1].get(), true},
    };
    RoomTestClient* previous = nullptr;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Json joined = step.ask();
        ASSERT_EQ(code(joined), 0) << joined.dump();
        ASSERT_EQ(code(traveller->subscribe(joined["room"])), 0);
        if (step.leaves) {
            auto gone =
                previous->waitFor([](const Json& j) { return j.value("op", "") == "member_left"; });
            ASSERT_TRUE(gone);
            EXPECT_EQ((*gone)["user"], "1105");
        }
        traveller->chat(chatLine(std::string("hello ") + step.what));
        EXPECT_TRUE(step.host->waitChat("1105", std::string("hello ") + step.what));
        previous = step.host;
    }
    EXPECT_EQ(redis_client->call({"GET", "kelvora:ludo:user:1105"}).text.substr(0, 3), "n2|");
}

TEST_F(Cluster, WhatARelayedClientSendsWhileRedisIsAwayArrivesInOrderOnceItIsBack) {
    auto owner = player("1201", 0);
    auto guest = player("1202", 1);
    std::string room = sharedTable(*owner, *guest);
    ASSERT_FALSE(room.empty());

    redis->kill();
    for (int i = 1; i <= 5; ++i) guest->chat(chatLine("away " + std::to_string(i)));
    owner->chat(chatLine("still home"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    redis->restart();

    // Held on both ends and sent again, in order, with neither socket closed.
    for (int i = 1; i <= 5; ++i) {
        auto chat = owner->waitChat("1202");
        ASSERT_TRUE(chat) << "chat " << i;
        EXPECT_NE((*chat)["text"].get<std::string>().find("away " + std::to_string(i)),
                  std::string::npos)
            << (*chat)["text"];
    }
    EXPECT_TRUE(guest->waitChat("1201", "still home"));
    EXPECT_TRUE(guest->isOpen());
    EXPECT_TRUE(owner->nothing([](const Json& j) {
        return j.value("op", "") == "chat" && j.value("sender", "") == "1202";
    })) << "nothing twice";
}

TEST_F(Cluster, ARelayedClientIsClosedToRecoverWhenRedisStaysAwayTooLong) {
    auto owner = player("1301", 0);
    auto guest = player("1302", 1);
    std::string room = sharedTable(*owner, *guest);
    ASSERT_FALSE(room.empty());

    redis->kill();
    guest->chat(chatLine("into the void"));
    for (int i = 0; i < 100 && guest->isOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(guest->isOpen()) << "closed past the relay hold, not left open";
    EXPECT_EQ(guest->closeCode(), 1012);

    // Once Redis is back the guest recovers (here on a third node) and is in its room again.
    redis->restart();
    std::string record = "kelvora:ludo:session:" + guest->session();
    for (int i = 0; i < 100 && !redis_client->call({"EXISTS", record}).integer; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RoomTestClient back("127.0.0.1", nodes[2]->port());
    ASSERT_TRUE(back.open());
    auto recovered = back.request(Json{{"op", "recover"}, {"session", guest->session()}});
    ASSERT_EQ(code(recovered), 8) << recovered.dump();
    EXPECT_EQ(recovered["room"], room);
    back.chat(chatLine("back"));
    EXPECT_TRUE(owner->waitChat("1302", "back"));
}

}  // namespace
