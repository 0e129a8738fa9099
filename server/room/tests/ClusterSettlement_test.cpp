// A room server node killed (SIGKILL of a real kelvora-room) with matches open: the nodes left
// settle them once it stays gone, each booking once, and the killed node, started again, does
// not settle them a second time.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "games/ludo/LudoReferee.h"
#include "host/RoomServerHost.h"
#include "kelvora/common/RedisClient.h"
#include "kelvora/common/testing/RedisServer.h"
#include "match/Settler.h"
#include "testing/FakeApiServer.h"
#include "testing/RoomTestClient.h"
#include "testing/ScriptedClient.h"
#include "testing/ScriptedPlayer.h"

using namespace kelvora::room;
using namespace kelvora::room::testing;
using Json = nlohmann::json;
using kelvora::common::RedisAddress;
using kelvora::common::RedisClient;
using kelvora::common::testing::RedisServer;
namespace fs = std::filesystem;

namespace {

unsigned short freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

Json ludoSettings(const fs::path& journal) {
    return {{"turn_seconds", 0},
            {"computer_delay_seconds", 0},
            {"booking_retry_seconds", 0.1},
            {"booking_retry_longest_seconds", 0.2},
            {"settlement_journal", journal.string()},
            {"match_log",
             (journal.parent_path() / (journal.stem().string() + "-matches.log")).string()}};
}

class ClusterSettlement : public ::testing::Test {
  protected:
    void SetUp() override {
        redis = RedisServer::start();
        if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
        dir = fs::temp_directory_path() / ("kelvora-settle-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Two survivors in this process, each with a journal of its own.
        for (int i = 0; i < 2; ++i) {
            RoomServerSettings s;
            s.api_url = api.baseUrl();
            s.server_key = api.serverKey();
            s.game = "ludo";
            s.threads = 2;
            s.redis = redis->url();
            s.node = "n" + std::to_string(i + 1);
            s.settle_dead_node = std::chrono::seconds(1);
            s.games = {{"ludo", ludoSettings(dir / (s.node + ".log"))}};
            RoomGameFactory factory = [](RoomContext& ctx) -> std::unique_ptr<RoomGame> {
                return std::make_unique<LudoReferee>(ctx);
            };
            nodes.push_back(std::make_unique<RoomServerHost>(s, factory));
            nodes.back()->start();
            nodes.back()->runStartHooks({Settler::startHook("ludo")});
        }
        redis_client = std::make_unique<RedisClient>(RedisAddress::parse(redis->url()));
        std::ofstream(dir / "keys.json") << Json{{"server_key", api.serverKey()}}.dump();
        std::ofstream(dir / "room.json")
            << Json{{"bind", "127.0.0.1"},
                    {"stats_log_seconds", 0},
                    {"frames_per_second", 100000},
                    {"frame_burst", 100000},
                    {"games", {{"ludo", ludoSettings(dir / "n3.log")}}}}
                   .dump();
        port = freePort();
    }
    void TearDown() override {
        stopProcess(SIGKILL);
        nodes.clear();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The third node: a kelvora-room process of its own, with its journal in `dir`.
    void startProcess() {
        pid = ::fork();
        if (pid == 0) {
            std::string p = std::to_string(port);
            ::execl(KELVORA_ROOM_BINARY, "kelvora-room", "--game", "ludo", "--port", p.c_str(),
                    "--api", api.baseUrl().c_str(), "--config", (dir / "room.json").c_str(),
                    "--keys", (dir / "keys.json").c_str(), "--threads", "1", "--redis",
                    redis->url().c_str(), "--node", "n3", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (redis_client->call({"EXISTS", "kelvora:ludo:node:n3"}).integer == 1) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "kelvora-room did not join the cluster";
    }
    void stopProcess(int sig) {
        if (pid <= 0) return;
        ::kill(pid, sig);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    std::unique_ptr<RoomTestClient> player(const std::string& id) {
        api.addUser("tok-" + id, Account{id, "Name" + id, "AVTAR-1", 1000, 12, 3});
        auto c = std::make_unique<RoomTestClient>("127.0.0.1", port);
        EXPECT_EQ(c->connect(id, "tok-" + id), 0) << "player " << id;
        return c;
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

    FakeApiServer api;
    std::unique_ptr<RedisServer> redis;
    std::unique_ptr<RedisClient> redis_client;
    std::vector<std::unique_ptr<RoomServerHost>> nodes;
    fs::path dir;
    unsigned short port = 0;
    pid_t pid = -1;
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
