// Costs on the main thread per incoming match message: every screen object that listens
// parses the text itself, so parsing, the typed reads and the sender check set the budget.
#include <benchmark/benchmark.h>

#include "matchlink/ClientMessages.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/PeerUpdate.h"
#include "matchlink/ServerMessages.h"
#include "matchlink/TrustedSender.h"

namespace {

// Four players whose counts and colors come partly as strings and partly as bare numbers, so the
// typed read meets both forms.
const std::string kRoomInfo =
    R"({"TAG":"ROOM_INFO","ROOM_DATA":[)"
    R"({"PLAYER_ID":"17","DISPLAY_NAME":"asha","PIC":"AVTAR-3","TOTAL_MATCH":"12","WON_MATCH":"3","COLOR":"1"},)"
    R"({"PLAYER_ID":"23","DISPLAY_NAME":"ravi","PIC":"http://127.0.0.1:8480/u/23.png","TOTAL_MATCH":40,"WON_MATCH":9,"COLOR":2},)"
    R"({"PLAYER_ID":"31","DISPLAY_NAME":"mia","PIC":"AVTAR-7","TOTAL_MATCH":"5","WON_MATCH":"1","COLOR":"3"},)"
    R"({"PLAYER_ID":"44","DISPLAY_NAME":"dev","PIC":"","TOTAL_MATCH":0,"WON_MATCH":0,"COLOR":4}]})";
const std::string kMove =
    R"({"TAG":"MOVE_GOTI","PLAYER":"23","FROM_POSITION":"2","LAST_POSITION":"14","TO_POSITION":"20"})";

// Parsing alone: the baseline to subtract from ReadMove to see what the typed read adds.
void ParseMove(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MatchMessage::parse(kMove));
}
BENCHMARK(ParseMove);

// Parses again on each pass, as a listening screen object would. The parse result is dereferenced
// unchecked, so kMove must remain a text that MatchMessage accepts.
void ReadMove(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ServerMessages::MoveGoti::read(*MatchMessage::parse(kMove)));
}
BENCHMARK(ReadMove);

void ReadRoomInfo(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ServerMessages::RoomInfo::read(*MatchMessage::parse(kRoomInfo)));
}
BENCHMARK(ReadRoomInfo);

void CheckSender(benchmark::State& state) {
    // Built once outside the loop so that only the check is timed. The text names player "23", the
    // same as the sender, so the check runs through all three name fields instead of stopping at a
    // mismatch.
    const std::string chat = ClientMessages::chattingStart("23", "well played, see you next round");
    for (auto _ : state) benchmark::DoNotOptimize(acceptMatchText("23", chat));
}
BENCHMARK(CheckSender);

void BuildSelectGoti(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ClientMessages::selectGoti(3, 6, "17"));
}
BENCHMARK(BuildSelectGoti);

void DecodePeerUpdate(benchmark::State& state) {
    // The integers take 12 bytes and the six ASCII characters two bytes each, the high one zero,
    // so decode gets 24 bytes and finds six code units.
    auto bytes = PeerUpdate::encodeValues({3, 14, 15});
    for (char c : std::string("123456")) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    for (auto _ : state) benchmark::DoNotOptimize(PeerUpdate::decode(bytes));
}
BENCHMARK(DecodePeerUpdate);

}  // namespace

BENCHMARK_MAIN();
