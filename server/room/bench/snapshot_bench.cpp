// What keeping a match restorable costs the home node on each change of the match (its state
// written out as JSON text), and what a survivor spends restoring one, for a Ludo table of two
// and of four in the middle of play.
#include <benchmark/benchmark.h>

#include <string>

#include "games/ludo/LudoReferee.h"
#include "match/MatchServices.h"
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

// Gives the same list on every call: ids count up from 100, so two seats are "100" and "101". A
// restored match therefore meets the accounts that joined the original.
std::vector<Account> accounts(int seats) {
    std::vector<Account> out;
    for (int i = 0; i < seats; ++i)
        out.push_back(Account{std::to_string(100 + i), "Bench player " + std::to_string(i),
                              "AVTAR-1", 1000, 40, 12});
    return out;
}

std::unique_ptr<sim::SimulatedRoom> room(int type, int seats) {
    auto r = std::make_unique<sim::SimulatedRoom>(
        "ludo", table(type, seats), nlohmann::json{{"computer_delay_seconds", 0}}, seats);
    r->shared().get<MatchServices>().match_log = std::make_shared<NullMatchLog>();
    r->attach(std::make_unique<LudoReferee>(*r));
    // Balances come from the same list as the joining players, so each id starts with 1000 coins
    // against a table entry of 50.
    for (const auto& a : accounts(seats)) r->ledger.balance[a.user_id] = a.coin;
    return r;
}

// A match some 60 messages into play, and its state.
nlohmann::json midMatch(int type, int seats, std::unique_ptr<sim::SimulatedRoom>& keep) {
    // The room goes out through `keep`, so a caller can go on using its game after the snapshot is
    // returned.
    keep = room(type, seats);
    nlohmann::json snap;
    keep->after_delivery = [&](const std::string&, const std::string&) {
        // The null check makes this fire once, at the first delivery that finds 60 or more
        // messages. A match that ends sooner leaves `snap` null, which dumps as "null".
        if (snap.is_null() && keep->transcript.size() >= 60) {
            snap = keep->game().snapshot();
            keep->closeRoom();
        }
    };
    for (const auto& a : accounts(seats)) keep->join(a, true);
    keep->run();
    return snap;
}

void writeOut(benchmark::State& state, int type, int seats) {
    std::unique_ptr<sim::SimulatedRoom> r;
    // Only the room left in `r` is wanted; the returned snapshot is dropped, as the loop takes its
    // own.
    midMatch(type, seats, r);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Building the JSON and turning it into text are timed together.
        std::string text = r->game().snapshot().dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void restoreFrom(benchmark::State& state, int type, int seats) {
    std::unique_ptr<sim::SimulatedRoom> r;
    std::string text = midMatch(type, seats, r).dump();
    for (auto _ : state) {
        // Each pass restores into a new room, so the time includes building and destroying that
        // room as well as parsing the text.
        auto fresh = room(type, seats);
        bool ok = fresh->restoreFrom(nlohmann::json::parse(text), accounts(seats));
        // A refused restore marks the run as failed, so its time isn't taken for that of a real
        // one.
        if (!ok) state.SkipWithError("not restored");
        benchmark::DoNotOptimize(fresh);
    }
}

void BM_WriteOutOneOnOne(benchmark::State& s) {
    writeOut(s, 1, 2);
}
void BM_WriteOutOneOnFour(benchmark::State& s) {
    writeOut(s, 2, 4);
}
void BM_RestoreOneOnOne(benchmark::State& s) {
    restoreFrom(s, 1, 2);
}
void BM_RestoreOneOnFour(benchmark::State& s) {
    restoreFrom(s, 2, 4);
}
BENCHMARK(BM_WriteOutOneOnOne);
BENCHMARK(BM_WriteOutOneOnFour);
BENCHMARK(BM_RestoreOneOnOne);
BENCHMARK(BM_RestoreOneOnFour);

}  // namespace
