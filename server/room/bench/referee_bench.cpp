// Referee throughput and footprint: whole matches with scripted players in a simulated room,
// no turn clock and no pacing, on one thread (so the rates are per core); and the memory a
// running match holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <string>
#include <thread>

#include "games/ludo/LudoReferee.h"
#include "games/snakes/SnakesReferee.h"
#include "host/RoomServerHost.h"
#include "testing/FakeApiServer.h"
#include "testing/ScriptedClient.h"
#include "testing/SimulatedRoom.h"

using namespace kelvora::room;

namespace {

Properties table(int type, int seats) {
    return {{"GameType", std::to_string(type)},
            {"GAME_ENTRY", "50"},
            {"GAME_PRICE", "90"},
            {"UserLimit", std::to_string(seats)},
            {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
}

const nlohmann::json kFast{{"turn_seconds", 0}, {"computer_delay_seconds", 0}};

// Dice records go nowhere: the benchmarks measure the referee, not the disk.
void discardDiceRecords(ServerShared& shared) {
    auto& services = shared.get<MatchServices>();
    if (!services.match_log) services.match_log = std::make_shared<NullMatchLog>();
}

template <class Referee>
std::unique_ptr<sim::SimulatedRoom> seatedRoom(const char* game, int type, int seats,
                                               ScriptedGame kind, int& id) {
    auto room = std::make_unique<sim::SimulatedRoom>(game, table(type, seats), kFast, seats);
    discardDiceRecords(room->shared());
    room->attach(std::make_unique<Referee>(*room));
    for (int i = 0; i < seats; ++i) {
        std::string user = std::to_string(++id);
        room->ledger.balance[user] = 1000;
        room->join(Account{user, "Bench " + user, "", 1000, 0, 0}, true, kind);
    }
    return room;
}

template <class Referee>
void wholeMatches(benchmark::State& state, const char* game, int type, int seats,
                  ScriptedGame kind) {
    int id = 0;
    long long messages = 0;
    for (auto _ : state) {
        auto room = seatedRoom<Referee>(game, type, seats, kind, id);
        room->run();
        if (!room->closed()) state.SkipWithError("match did not finish");
        messages += static_cast<long long>(room->transcript.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["server_msgs_per_match"] =
        static_cast<double>(messages) / static_cast<double>(state.iterations());
}

void BM_LudoOneOnOne(benchmark::State& s) {
    wholeMatches<LudoReferee>(s, "ludo", 1, 2, ScriptedGame::Ludo);
}
void BM_LudoFourPlayers(benchmark::State& s) {
    wholeMatches<LudoReferee>(s, "ludo", 2, 4, ScriptedGame::Ludo);
}
void BM_SnakesOneOnOne(benchmark::State& s) {
    wholeMatches<SnakesReferee>(s, "snakes", 1, 2, ScriptedGame::Snakes);
}

// Heap bytes in use (glibc), so freed memory that is reused does not hide a match's share.
long heapBytes() {
    return static_cast<long>(mallinfo2().uordblks);
}

// Whole one-on-one Ludo matches through the real room server on loopback: `range(0)` tables
// at once, each seat a WebSocket client on its own thread. The referees all run on the
// server's one event-loop thread, so matches per second here are per core of the server.
void BM_LoopbackLudoMatches(benchmark::State& state) {
    testing::FakeApiServer api;
    api.acceptAnyToken(true);
    RoomServerSettings s;
    s.api_url = api.baseUrl();
    s.server_key = api.serverKey();
    s.game = "ludo";
    s.frames_per_second = 100000;
    s.frame_burst = 100000;
    s.games = {{"ludo", kFast}};
    RoomServerHost host(s, [](RoomContext& ctx) -> std::unique_ptr<RoomGame> {
        discardDiceRecords(ctx.shared());
        return std::make_unique<LudoReferee>(ctx);
    });
    host.start();
    int next = 1000;
    int fee = 50;
    long long finished = 0;
    for (auto _ : state) {
        const int tables = static_cast<int>(state.range(0));
        std::vector<std::thread> seats;
        std::atomic<int> done{0};
        for (int t = 0; t < tables; ++t) {
            // A distinct fee tier per table keeps the tables apart in matchmaking.
            nlohmann::json props{{"GameType", 1},
                                 {"GAME_ENTRY", fee},
                                 {"GAME_PRICE", 90},
                                 {"UserLimit", "2"},
                                 {"DOMAIN", "bench-" + std::to_string(next)}};
            for (int k = 0; k < 2; ++k) {
                std::string id = std::to_string(next++);
                seats.emplace_back([&, id, props] {
                    testing::RoomTestClient client("127.0.0.1", host.port());
                    if (client.connect(id, "T" + id) != 0) return;
                    if (client.findOrCreate("One2One", 2, props).empty()) return;
                    ScriptedPlayer player(id, ScriptedGame::Ludo);
                    playSeat(client, player);
                    if (player.finished()) done++;
                    client.disconnect();
                });
            }
        }
        for (auto& t : seats) t.join();
        finished += done / 2;
    }
    host.stop();
    state.SetItemsProcessed(finished);
    state.counters["matches"] = static_cast<double>(finished);
}

// A game that does nothing: what the simulated room itself holds, to subtract below.
class IdleGame : public RoomGame {};

// Holds `range(0)` Ludo one-on-one matches just after the deal and reports the heap memory
// each holds; the same rooms with an idle game give the simulated room's own share, and the
// difference is the referee's.
template <bool kReferee>
void memoryPerRoom(benchmark::State& state) {
    int id = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<sim::SimulatedRoom>> rooms;
        long before = heapBytes();
        for (int i = 0; i < state.range(0); ++i) {
            int start = id;
            auto room = std::make_unique<sim::SimulatedRoom>("ludo", table(1, 2),
                                                             nlohmann::json::object(), 2);
            discardDiceRecords(room->shared());
            if constexpr (kReferee)
                room->attach(std::make_unique<LudoReferee>(*room));
            else
                room->attach(std::make_unique<IdleGame>());
            for (int s = 0; s < 2; ++s) {
                std::string user = std::to_string(++id);
                room->ledger.balance[user] = 1000;
                room->join(Account{user, "Bench " + user, "", 1000, 0, 0}, false);
                room->say(user, R"({"TAG":"GAME_REQUEST"})");
            }
            room->run(0);  // fees booked, dealt, first turn waiting on its 30-second clock
            for (int s = 1; s <= 2; ++s) {
                auto& inbox = room->member(std::to_string(start + s)).inbox;
                inbox.clear();
                inbox.shrink_to_fit();
            }
            room->transcript.clear();
            room->transcript.shrink_to_fit();
            room->transcript_times.clear();
            room->transcript_times.shrink_to_fit();
            room->ledger.calls.clear();
            room->ledger.calls.shrink_to_fit();
            rooms.push_back(std::move(room));
        }
        long after = heapBytes();
        state.counters["bytes_per_match"] =
            static_cast<double>(after - before) / static_cast<double>(state.range(0));
    }
}

}  // namespace

BENCHMARK(BM_LudoOneOnOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LudoFourPlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnakesOneOnOne)->Unit(benchmark::kMicrosecond);
void BM_LudoMemoryPerRunningMatch(benchmark::State& s) {
    memoryPerRoom<true>(s);
}
void BM_SimulatedRoomWithoutGame(benchmark::State& s) {
    memoryPerRoom<false>(s);
}

BENCHMARK(BM_LoopbackLudoMatches)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LudoMemoryPerRunningMatch)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulatedRoomWithoutGame)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
