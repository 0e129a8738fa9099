// Chat round trip through the room client: one player's text echoed back by the room
// server core on loopback (plain chat room), measured from send to the echo's callback.
#include <benchmark/benchmark.h>

#include <chrono>

#include "host/RoomServerHost.h"
#include "platform/WebSocketRoomClient.h"
#include "plugin/ChatRoomGame.h"
#include "testing/FakeApiServer.h"

namespace {

namespace room = kelvora::room;

// Turns callbacks into counters and a room id that the waits below can test. The result codes are
// ignored, so a failed connect also counts as an answer.
struct Echoes : engine::RoomListener {
    int connects = 0, joins = 0, subscribes = 0, chats = 0;
    std::string roomId;
    void onConnectDone(int) override { ++connects; }
    void onCreateRoomDone(int, const engine::RoomData& r) override { roomId = r.id; }
    void onJoinRoomDone(int, const engine::RoomData&) override { ++joins; }
    void onSubscribeRoomDone(int, const std::string&) override { ++subscribes; }
    void onChatReceived(const engine::RoomChat&) override { ++chats; }
};

// Polls in a tight loop without sleeping, so no sleep interval blurs the measured latency, and
// gives up after five seconds. The last call of the predicate decides, so a result delivered by
// the final poll still counts.
template <class Pred>
bool pumpUntil(engine::WebSocketRoomClient& c, Pred pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred() && std::chrono::steady_clock::now() < end) c.poll();
    return pred();
}

// Builds the whole chain before timing: API server, room server, then a client that connects,
// creates, joins and subscribes. Each step waits for the previous answer, since the room id needed
// for joining comes from the create callback.
void ChatRoundTrip(benchmark::State& state) {
    room::testing::FakeApiServer api;
    room::RoomServerSettings s;
    s.api_url = api.baseUrl();
    s.server_key = api.serverKey();
    s.frames_per_second = 1'000'000;  // the bench measures latency, not the rate limit
    s.frame_burst = 1'000'000;
    room::RoomServerHost host(s, room::chatRoomFactory());
    host.start();
    // The token and id must match those given to connect below.
    api.addUser("tok-17", room::Account{"17", "asha", "AVTAR-3", 500, 0, 0});

    engine::WebSocketRoomClient client;
    Echoes heard;
    // Registered before connecting so that no result can arrive unheard.
    client.addListener(&heard);
    client.configure("", "127.0.0.1", host.port());
    client.setRecoveryAllowance(120);
    client.connect("17", "tok-17");
    engine::RoomProperties p;
    p.set("GameType", 3);
    if (!pumpUntil(client, [&] { return heard.connects > 0; }))
        return state.SkipWithError("connect");
    client.createRoom("Practice", "Ludo", 1, p);
    if (!pumpUntil(client, [&] { return !heard.roomId.empty(); }))
        return state.SkipWithError("create");
    client.joinRoom(heard.roomId);
    pumpUntil(client, [&] { return heard.joins > 0; });
    client.subscribeRoom(heard.roomId);
    pumpUntil(client, [&] { return heard.subscribes > 0; });

    for (auto _ : state) {
        // Compares with the count before sending, not with a fixed total: after 7 echoes the pass
        // ends at the eighth. Only one message is under way at a time.
        int before = heard.chats;
        client.sendChat("ping");
        if (!pumpUntil(client, [&] { return heard.chats > before; }))
            return state.SkipWithError("no echo");
    }
    host.stop();
}
// Wall-clock time is what a round trip costs a player; CPU time would count only the work done,
// not the waiting.
BENCHMARK(ChatRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
