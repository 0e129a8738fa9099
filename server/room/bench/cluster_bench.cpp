// What relaying costs: a chat's round trip to its sender in a room on the sender's own node,
// against one in a room on another node (through Redis both ways). Two nodes of plain chat
// rooms on one throwaway Redis, one event loop each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/RoomServerHost.h"
#include "kelvora/common/testing/RedisServer.h"
#include "plugin/ChatRoomGame.h"
#include "testing/FakeApiServer.h"
#include "testing/RoomTestClient.h"

using namespace kelvora::room;
using kelvora::common::testing::RedisServer;
using kelvora::room::testing::FakeApiServer;
using kelvora::room::testing::RoomTestClient;

namespace {

struct TwoNodes {
    std::unique_ptr<RedisServer> redis = RedisServer::start();
    FakeApiServer api;
    std::unique_ptr<RoomServerHost> nodes[2];
    std::string room;  // made on the first node
    std::unique_ptr<RoomTestClient> local, relayed;

    TwoNodes() {
        if (!redis) return;
        api.acceptAnyToken(true);
        for (int i = 0; i < 2; ++i) {
            RoomServerSettings s;
            s.api_url = api.baseUrl();
            s.server_key = api.serverKey();
            s.threads = 1;
            s.frames_per_second = 1e9;
            s.frame_burst = 1e9;
            s.redis = redis->url();
            s.node = "bench" + std::to_string(i);
            nodes[i] = std::make_unique<RoomServerHost>(s, chatRoomFactory());
            nodes[i]->start();
        }
        local = std::make_unique<RoomTestClient>("127.0.0.1", nodes[0]->port());
        relayed = std::make_unique<RoomTestClient>("127.0.0.1", nodes[1]->port());
        local->connect("1", "T1");
        relayed->connect("2", "T2");
        room = local->create("bench", "chat", 2, nlohmann::json::object()).value("room", "");
        for (auto* c : {local.get(), relayed.get()}) {
            c->join(room);
            c->subscribe(room);
        }
    }
    ~TwoNodes() {
        local.reset();
        relayed.reset();
        for (auto& n : nodes) n.reset();
    }
};

TwoNodes& nodes() {
    static TwoNodes n;
    return n;
}

void echo(benchmark::State& state, bool across) {
    auto& n = nodes();
    if (!n.redis) return state.SkipWithError(RedisServer::kAbsent);
    RoomTestClient& c = across ? *n.relayed : *n.local;
    RoomTestClient& other = across ? *n.local : *n.relayed;
    long i = 0;
    for (auto _ : state) {
        std::string text = "echo " + std::to_string(i++);
        c.chat(text);
        if (!c.waitChat(c.user(), text)) return state.SkipWithError("no echo");
    }
    other.drain();
}

void BM_ChatEchoLocalRoom(benchmark::State& state) {
    echo(state, false);
}
void BM_ChatEchoRoomOnAnotherNode(benchmark::State& state) {
    echo(state, true);
}
BENCHMARK(BM_ChatEchoLocalRoom)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_ChatEchoRoomOnAnotherNode)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);

}  // namespace
