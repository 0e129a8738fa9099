// Cost of one session refresh: a full "USER_INFO" reply (about 4 KB) parsed and stored,
// directly and through the channel over loopback HTTP.
#include <benchmark/benchmark.h>

#include "api/tests/ApiTestWorld.h"
#include "testing/GameManagerFixture.h"

namespace {

const std::string& replyText() {
    static const std::string text = fullUserInfoReply().dump(2);
    return text;
}

void BM_ParseAndStoreUserInfo(benchmark::State& state) {
    apitest::World w(apitest::replyWith("{}"));
    SecurePlayerPrefs::SetString("TOKEN", "tok");
    apitest::RefreshListener heard;
    for (auto _ : state) {
        w.session->ServerRequest(true, replyText());
    }
    if (heard.events.empty() || !heard.events.back().second) state.SkipWithError("refresh failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * replyText().size()));
    state.counters["reply_bytes"] = static_cast<double>(replyText().size());
}
BENCHMARK(BM_ParseAndStoreUserInfo)->Unit(benchmark::kMillisecond);

// The JSON parse alone, to show how much of a refresh is the enciphered preference writes.
void BM_ParseReplyOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(replyText()));
}
BENCHMARK(BM_ParseReplyOnly)->Unit(benchmark::kMicrosecond);

void BM_RefreshOverLoopback(benchmark::State& state) {
    apitest::World w(apitest::replyWith(replyText()));
    SecurePlayerPrefs::SetString("TOKEN", "tok");
    apitest::RefreshListener heard;
    for (auto _ : state) {
        const size_t before = heard.events.size();
        w.session->RefreshGameServer();
        while (heard.events.size() == before) w.harness.frames(1);
    }
    if (heard.events.empty() || !heard.events.back().second) state.SkipWithError("refresh failed");
}
BENCHMARK(BM_RefreshOverLoopback)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
