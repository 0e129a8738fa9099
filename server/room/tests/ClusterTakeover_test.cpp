// A paid match whose home node (a real kelvora-room process) goes in the middle of play: a
// survivor takes the room over, both players recover there within the allowance and play to
// the result, booked exactly once. A home node that was only frozen and comes back books
// nothing and closes the room it lost; one stopped cleanly refunds the match itself.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/Protocol.h"
#include "testing/NodeLossCluster.h"
#include "testing/ScriptedClient.h"
#include "testing/ScriptedPlayer.h"

using namespace kelvora::room;
using namespace kelvora::room::testing;
using Json = nlohmann::json;

namespace {

class ClusterTakeover : public NodeLossCluster {
  protected:
    void SetUp() override {
        startCluster({"takeover",
                      2,
                      [](RoomServerSettings& s) {
                          s.takeover = std::chrono::seconds(1);
                          s.frames_per_second = 100000;
                          s.frame_burst = 100000;
                      },
                      {{"takeover_seconds", 1}}});
    }
    std::string get(const std::string& key) { return redis_client->call({"GET", key}).text; }

    std::unique_ptr<RoomTestClient> player(const std::string& id) {
        api.addUser("tok-" + id, Account{id, "Name" + id, "AVTAR-1", 1000, 12, 3});
        auto c = std::make_unique<RoomTestClient>("127.0.0.1", port);
        EXPECT_EQ(c->connect(id, "tok-" + id), 0) << "player " << id;
        return c;
    }
    // Two players at one paid table on the home node, some turns into their match, and the
    // room's state in Redis. Returns the room code.
    std::string matchUnderWay(std::vector<std::unique_ptr<RoomTestClient>>& seats) {
        seats.push_back(player("71"));
        seats.push_back(player("72"));
        Json terms{{"GameType", 1},
                   {"GAME_ENTRY", 50},
                   {"GAME_PRICE", 100},
                   {"UserLimit", "2"},
                   {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
        std::string room = seats[0]->findOrCreate("One2One", 2, terms);
        EXPECT_FALSE(room.empty());
        EXPECT_EQ(seats[1]->findOrCreate("One2One", 2, terms), room);
        // Each seat plays a few of its own turns, then its network goes.
        std::vector<std::thread> threads;
        for (auto& c : seats)
            threads.emplace_back([&c] {
                ScriptedPlayer scripted(c->user(), ScriptedGame::Ludo);
                c->chat(scripted.gameRequest());
                int rolls = 0;
                while (rolls < 6) {
                    auto chat =
                        c->waitChat(std::string(kServerSender), "", std::chrono::seconds(3));
                    if (!chat) break;
                    std::string text = (*chat)["text"];
                    rolls += text.find("DICE_ROLL_DONE_COMPLETE") != std::string::npos;
                    for (const auto& reply : scripted.onServerText(text)) c->chat(reply);
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(api.requests("TAKE_FEE").size(), 2u);
        for (int i = 0; i < 100 && get("kelvora:ludo:room:" + room) != "n3"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 0; i < 100; ++i) {
            if (redis_client->call({"EXISTS", "kelvora:ludo:snap:" + room}).integer == 1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(redis_client->call({"EXISTS", "kelvora:ludo:snap:" + room}).integer, 1)
            << "the home node keeps the match's state in Redis";
        return room;
    }
    // The node a survivor claimed the room for, once one has (or "").
    std::string newHome(const std::string& room) {
        for (int i = 0; i < 200; ++i) {
            std::string home = get("kelvora:ludo:room:" + room);
            if (home == "n1" || home == "n2") return home;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }
    // Each seat recovers its session on a survivor (one on each) and plays the match out.
    void recoverAndFinish(std::vector<std::unique_ptr<RoomTestClient>>& seats,
                          const std::string& room) {
        std::vector<std::unique_ptr<RoomTestClient>> again;
        std::vector<std::unique_ptr<ScriptedPlayer>> scripted;
        for (std::size_t i = 0; i < seats.size(); ++i) {
            again.push_back(std::make_unique<RoomTestClient>("127.0.0.1", nodes[i]->port()));
            ASSERT_TRUE(again.back()->open());
            // Asked before the takeover, a recovery waits for it (a few seconds).
            Json back =
                again.back()->request(Json{{"op", "recover"}, {"session", seats[i]->session()}},
                                      std::chrono::seconds(15));
            ASSERT_EQ(back.value("code", -1), protocol::kRecovered) << back.dump();
            EXPECT_EQ(back.value("room", ""), room);
            scripted.push_back(
                std::make_unique<ScriptedPlayer>(seats[i]->user(), ScriptedGame::Ludo));
        }
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < again.size(); ++i)
            threads.emplace_back([&, i] { playSeat(*again[i], *scripted[i]); });
        for (auto& t : threads) t.join();
        ASSERT_TRUE(scripted[0]->finished() && scripted[1]->finished());
        EXPECT_EQ(scripted[0]->result(), scripted[1]->result());
        winner = scripted[0]->result()["RESULT"][0]["PLAYER_ID"];
    }
    // Requests of `tag`, once there are `n` (or after 10 s).
    std::size_t booked(const std::string& tag, std::size_t n) {
        for (int i = 0; i < 200 && api.requests(tag).size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return api.requests(tag).size();
    }
    // Every fee once, the prize and record once, to the winner; no refund; balances add up.
    void expectBookedOnce() {
        EXPECT_EQ(booked("PAY_PRIZE", 1), 1u);
        EXPECT_EQ(booked("MATCH_RECORD", 1), 1u);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // room for a second booking
        auto fees = api.requests("TAKE_FEE");
        std::set<std::string> payers;
        for (const auto& f : fees) payers.insert(f.at("user_id"));
        EXPECT_EQ(fees.size(), 2u);
        EXPECT_EQ(payers, (std::set<std::string>{"71", "72"}));
        ASSERT_EQ(api.requests("PAY_PRIZE").size(), 1u);
        EXPECT_EQ(api.requests("PAY_PRIZE")[0].at("user_id"), winner);
        EXPECT_EQ(api.requests("PAY_PRIZE")[0].at("match_id"), fees[0].at("match_id"));
        EXPECT_EQ(api.requests("MATCH_RECORD").size(), 1u);
        EXPECT_TRUE(api.requests("REFUND").empty());
        EXPECT_EQ(api.balance(winner), 1000 - 50 + 90);
        EXPECT_EQ(api.balance(winner == "71" ? "72" : "71"), 1000 - 50);
    }

    std::string winner;
};

TEST_F(ClusterTakeover, AKilledHomesMatchGoesOnElsewhereAndIsBookedOnce) {
    startProcess();
    std::vector<std::unique_ptr<RoomTestClient>> seats;
    std::string room = matchUnderWay(seats);
    stopProcess(SIGKILL);
    for (auto& c : seats) c->drop();

    // The players try as soon as the API stops handing out the node (its heartbeat record is
    // gone), before any survivor could take the room over.
    for (int i = 0; i < 100 && redis_client->call({"EXISTS", "kelvora:ludo:node:n3"}).integer; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(get("kelvora:ludo:room:" + room), "n3");
    recoverAndFinish(seats, room);
    std::string claim = get("kelvora:ludo:claim:" + api.requests("TAKE_FEE").at(0).at("match_id"));
    EXPECT_TRUE(claim == "n1" || claim == "n2") << "a survivor took the match over: " << claim;
    expectBookedOnce();
    // The settled match leaves nothing behind for a later takeover or settlement.
    EXPECT_EQ(redis_client->call({"EXISTS", "kelvora:ludo:snap:" + room}).integer, 0);
    EXPECT_EQ(redis_client->call({"EXISTS", "kelvora:ludo:owing:n3"}).integer, 0);

    // The killed node starts again on its journal: the fees it took are not given back.
    startProcess();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(api.requests("REFUND").empty());
}

TEST_F(ClusterTakeover, AFrozenHomeThatComesBackBooksNothingAndClosesTheRoomItLost) {
    startProcess();
    std::vector<std::unique_ptr<RoomTestClient>> seats;
    std::string room = matchUnderWay(seats);
    // Frozen: its heartbeat stops, its sockets and memory stay.
    ::kill(pid, SIGSTOP);
    for (auto& c : seats) c->drop();
    ASSERT_FALSE(newHome(room).empty());
    recoverAndFinish(seats, room);

    // The new home closes the settled room (its home record goes); only then does the frozen
    // node come back: its turn clocks run out and its beat finds the match another node's.
    for (int i = 0; i < 100 && !get("kelvora:ludo:room:" + room).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(get("kelvora:ludo:room:" + room), "");
    ::kill(pid, SIGCONT);
    for (int i = 0; i < 100 && processLog().find("another node") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(processLog().find("another node"), std::string::npos) << processLog();
    std::this_thread::sleep_for(std::chrono::seconds(3));  // its clocks would have ended it
    expectBookedOnce();
    EXPECT_EQ(redis_client->call({"SCARD", "kelvora:ludo:snaps:n3"}).integer, 0);
}

TEST_F(ClusterTakeover, AHomeStoppedCleanlyRefundsItsMatchAndLeavesNothingToTakeOver) {
    startProcess();
    std::vector<std::unique_ptr<RoomTestClient>> seats;
    std::string room = matchUnderWay(seats);
    stopProcess(SIGTERM);  // returns once the process has exited
    EXPECT_EQ(api.requests("REFUND").size(), 2u) << "refunded before the process exits";
    std::this_thread::sleep_for(std::chrono::seconds(3));  // a takeover would have come by now
    EXPECT_EQ(redis_client->call({"EXISTS", "kelvora:ludo:snap:" + room}).integer, 0);
    EXPECT_NE(get("kelvora:ludo:room:" + room), "n1");
    EXPECT_NE(get("kelvora:ludo:room:" + room), "n2");
    EXPECT_EQ(api.requests("REFUND").size(), 2u);
    EXPECT_TRUE(api.requests("PAY_PRIZE").empty());
    for (const char* id : {"71", "72"}) EXPECT_EQ(api.balance(id), 1000) << id;
}

}  // namespace
