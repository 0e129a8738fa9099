// NodeLossCluster: a cluster of three Ludo nodes for tests that lose one. Two survivors (n1,
// n2) run in this process, each with a settlement journal of its own; the third (n3) is a real
// kelvora-room process the test starts, kills, freezes or starts again. A fake API server and a
// throwaway Redis serve all three. Its log goes to a file, shown when the test failed.
// Included by tests whose target defines KELVORA_ROOM_BINARY (server/room/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "games/ludo/LudoReferee.h"
#include "host/RoomServerHost.h"
#include "kelvora/common/RedisClient.h"
#include "kelvora/common/testing/RedisServer.h"
#include "match/Settler.h"
#include "testing/FakeApiServer.h"
#include "testing/RoomTestClient.h"

namespace kelvora::room::testing {

class NodeLossCluster : public ::testing::Test {
  protected:
    using Json = nlohmann::json;

    // What a test sets: `survivor` changes both survivors' settings, `process` adds to n3's
    // settings file; `turn_seconds` is the Ludo turn clock of every node.
    struct Setup {
        std::string name;  // names the temp folder
        int turn_seconds = 0;
        std::function<void(RoomServerSettings&)> survivor;
        Json process = Json::object();
    };

    void startCluster(const Setup& setup) {
        redis = common::testing::RedisServer::start();
        if (!redis) GTEST_SKIP() << common::testing::RedisServer::kAbsent;
        dir = std::filesystem::temp_directory_path() /
              ("kelvora-" + setup.name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (int i = 0; i < 2; ++i) {
            RoomServerSettings s;
            s.api_url = api.baseUrl();
            s.server_key = api.serverKey();
            s.game = "ludo";
            s.threads = 2;
            s.redis = redis->url();
            s.node = "n" + std::to_string(i + 1);
            if (setup.survivor) setup.survivor(s);
            s.games = {{"ludo", ludoSettings(dir / (s.node + ".log"), setup.turn_seconds)}};
            RoomGameFactory factory = [](RoomContext& ctx) -> std::unique_ptr<RoomGame> {
                return std::make_unique<LudoReferee>(ctx);
            };
            nodes.push_back(std::make_unique<RoomServerHost>(s, factory));
            nodes.back()->start();
            nodes.back()->runStartHooks({Settler::startHook("ludo")});
        }
        redis_client =
            std::make_unique<common::RedisClient>(common::RedisAddress::parse(redis->url()));
        std::ofstream(dir / "keys.json") << Json{{"server_key", api.serverKey()}}.dump();
        Json room{{"bind", "127.0.0.1"},
                  {"stats_log_seconds", 0},
                  {"frames_per_second", 100000},
                  {"frame_burst", 100000},
                  {"games", {{"ludo", ludoSettings(dir / "n3.log", setup.turn_seconds)}}}};
        if (setup.process.is_object()) room.update(setup.process);
        std::ofstream(dir / "room.json") << room.dump();
        port = freePort();
    }
    void TearDown() override {
        if (pid > 0) ::kill(pid, SIGCONT);
        stopProcess(SIGKILL);
        nodes.clear();
        if (HasFailure() && !dir.empty()) std::cerr << "n3's log:\n" << processLog();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // n3: a kelvora-room process of its own, its journal and log in `dir`.
    void startProcess() {
        pid = ::fork();
        if (pid == 0) {
            std::string p = std::to_string(port);
            std::string log = (dir / "n3.err").string();
            std::freopen(log.c_str(), "a", stderr);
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
    std::string processLog() const {
        std::ifstream in(dir / "n3.err");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A player with 1000 coins signed in on n3.
    std::unique_ptr<RoomTestClient> player(const std::string& id) {
        api.addUser("tok-" + id, Account{id, "Name" + id, "AVTAR-1", 1000, 12, 3});
        auto c = std::make_unique<RoomTestClient>("127.0.0.1", port);
        EXPECT_EQ(c->connect(id, "tok-" + id), 0) << "player " << id;
        return c;
    }

    FakeApiServer api;
    std::unique_ptr<common::testing::RedisServer> redis;
    std::unique_ptr<common::RedisClient> redis_client;
    std::vector<std::unique_ptr<RoomServerHost>> nodes;
    std::filesystem::path dir;
    unsigned short port = 0;
    pid_t pid = -1;

  private:
    static unsigned short freePort() {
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
    static Json ludoSettings(const std::filesystem::path& journal, int turn_seconds) {
        return {{"turn_seconds", turn_seconds},
                {"computer_delay_seconds", 0},
                {"booking_retry_seconds", 0.1},
                {"booking_retry_longest_seconds", 0.2},
                {"settlement_journal", journal.string()},
                {"match_log",
                 (journal.parent_path() / (journal.stem().string() + "-matches.log")).string()}};
    }
};

}  // namespace kelvora::room::testing
