// One frame of "GameScene" mid-match: four seats, 16 gotis all walking along their paths as
// the seats walk "MOVE_GOTI" (a step every 0.2 s, each step followed by the stacking layout
// pass), headless and rendered offscreen.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "api/ApiControllers.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/GotiScript.h"
#include "ludo/LudoControllers.h"
#include "match/MatchControllers.h"
#include "matchlink/MatchLinkControllers.h"
#include "platform/ControllerRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/sdl/OffscreenCanvas.h"
#include "startup/StartupControllers.h"

namespace {

// Seats four players through "ROOM_INFO" (the local player 17 is Red) and starts the match.
void seatFour() {
    nlohmann::json data = nlohmann::json::array();
    for (int c = 1; c <= 4; ++c)
        data.push_back({{"PLAYER_ID", std::to_string(16 + c)},
                        {"COLOR", std::to_string(c)},
                        {"DISPLAY_NAME", "player " + std::to_string(c)},
                        {"PIC", ""},
                        {"TOTAL_MATCH", "3"},
                        {"WON_MATCH", "1"}});
    GameDelegate::chatRecived("#server",
                              nlohmann::json{{"TAG", "ROOM_INFO"}, {"ROOM_DATA", data}}.dump());
    GameDelegate::chatRecived("#server", R"({"TAG":"START_DEAL"})");
}

// One "MOVE_GOTI" as the room server sends it.
void move(const std::string& player, int goti, int from, int to) {
    GameDelegate::chatRecived("#server", nlohmann::json{{"TAG", "MOVE_GOTI"},
                                                        {"PLAYER", player},
                                                        {"FROM_POSITION", std::to_string(goti)},
                                                        {"LAST_POSITION", std::to_string(from)},
                                                        {"TO_POSITION", std::to_string(to)}}
                                             .dump());
}

struct MidMatch {
    engine::Engine e{engine::EngineOptions{}};
    std::vector<std::pair<std::string, GotiScript*>> gotis;

    MidMatch() {
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("bench-phrase");
        SecurePlayerPrefs::SetString("PLAYER_ID", "17");
        GameConstantData::GameType = GameConstantData::OneToFour;
        GameConstantData::UserLimit = 4;
        auto& r = engine::ControllerRegistry::global();
        registerApiControllers(r);
        registerStartupControllers(engine::ControllerRegistry::global());
        registerMatchLinkControllers(engine::ControllerRegistry::global());
        registerLudoControllers(r);
        registerMatchControllers(r);
        e.loadSceneNow("GameScene");
        e.frame(1.0 / 60);
        seatFour();
        e.frame(1.0 / 60);
        for (engine::GameObject* g : e.findAllWithTag("Goti"))
            if (auto* s = g->controller<GotiScript>()) gotis.push_back({s->playerName, s});
        // Walks that start apart, so some gotis share cells on the way.
        for (std::size_t i = 0; i < gotis.size(); ++i) {
            move(gotis[i].first, gotis[i].second->index, -1, static_cast<int>(i % 5) * 3);
            e.frame(1.0 / 60);
        }
        for (int i = 0; i < 60; ++i) frame();
    }
    // One frame; a goti whose walk ended is sent on again (a long walk, or home to base),
    // so all 16 keep walking.
    void frame() {
        e.frame(1.0 / 60);
        for (auto& [player, g] : gotis) {
            if (g->isMoving) continue;
            int at = g->currentPosition;
            move(player, g->index, at, at >= 40 ? -1 : 50);
        }
    }
    int walking() const {
        int n = 0;
        for (const auto& [player, g] : gotis) n += g->isMoving;
        return n;
    }
    int objects() {
        int n = 0;
        e.forEachObject([&](engine::GameObject&) { ++n; });
        return n;
    }
};

void BM_GameSceneFrameHeadless(benchmark::State& state) {
    MidMatch m;
    for (auto _ : state) m.frame();
    state.counters["objects"] = m.objects();
    state.counters["walking"] = m.walking();
}
BENCHMARK(BM_GameSceneFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_GameSceneFrameRenderedOffscreen(benchmark::State& state) {
    MidMatch m;
    engine::sdl::OffscreenCanvas canvas(m.e);
    canvas.render();  // sprites and texts load once, as on the first frame on screen
    for (auto _ : state) {
        m.frame();
        canvas.render();
    }
    state.counters["objects"] = m.objects();
    state.counters["walking"] = m.walking();
}
BENCHMARK(BM_GameSceneFrameRenderedOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
