// One frame of "GameScene" mid-match: four seats, 16 gotis all walking along their paths
// (a step every 0.2 s, each step followed by the stacking layout pass), headless and
// rendered offscreen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ApiControllers.h"
#include "Board.h"
#include "ControllerRegistry.h"
#include "Engine.h"
#include "GameDelegate.h"
#include "GameObject.h"
#include "GotiScript.h"
#include "LudoControllers.h"
#include "MatchLinkControllers.h"
#include "OffscreenCanvas.h"
#include "Preferences.h"
#include "Routine.h"
#include "SecurePlayerPrefs.h"
#include "StartupControllers.h"

namespace {

const char* const kSeats[][2] = {{"CurrentPlayer", "Player1"},
                                 {"Opponent0", "Player2"},
                                 {"Opponent1", "Player4"},
                                 {"Opponent2", "Player3"}};

// Walks a goti for ever along its path, a cell every 0.2 s, the way a seat walks a move.
engine::Routine walk(GotiScript* g, int from) {
    for (int p = from;; p = (p + 1) % 56) {
        g->currentPosition = p;
        g->CellNumber = g->cellOf(p);
        if (engine::GameObject* cell = Board::findCell(g->engine(), g->CellNumber))
            g->gameObject().setWorldPosition(cell->worldPosition());
        GameDelegate::showMoveGoti(g->CellNumber);
        co_await engine::WaitSeconds{0.2};
    }
}

// Runs the layout pass on every step, as the match controller does.
struct LayoutOnMove {
    engine::Engine* e;
    explicit LayoutOnMove(engine::Engine& engine) : e(&engine) {
        GameDelegate::onMoveGoti.subscribe(this, &LayoutOnMove::onMoveGoti);
    }
    ~LayoutOnMove() { GameDelegate::unsubscribeAll(this); }
    void onMoveGoti(int) { Board::layoutStacks(*e); }
};

struct MidMatch {
    engine::Engine e{engine::EngineOptions{}};
    std::unique_ptr<LayoutOnMove> layout;

    MidMatch() {
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("bench-phrase");
        SecurePlayerPrefs::SetString("PLAYER_ID", "17");
        auto& r = engine::ControllerRegistry::global();
        registerApiControllers(r);
        registerStartupControllers();
        registerMatchLinkControllers();
        registerLudoControllers(r);
        e.loadSceneNow("GameScene");
        e.frame(1.0 / 60);
        if (auto* overlay = e.findAny("loadingPanel")) overlay->setActive(false);
        if (!r.has("GameScene")) layout = std::make_unique<LayoutOnMove>(e);
        int seat = 0;
        for (const auto& [name, tag] : kSeats) {
            engine::GameObject* s = e.findAny(name);
            s->setActive(true);
            e.frame(1.0 / 60);
            for (int n = 1; n <= 4; ++n) {
                auto* g = s->findDescendant("Goti" + std::to_string(n))->controller<GotiScript>();
                g->playerName = seat == 0 ? "17" : "2" + std::to_string(seat);
                g->index = n;
                g->updateData(tag);
                // Spread over the board, some sharing cells.
                g->startRoutine(walk(g, (seat * 7 + n * 11) % 50));
            }
            ++seat;
        }
        for (int i = 0; i < 60; ++i) e.frame(1.0 / 60);
    }
    int objects() {
        int n = 0;
        e.forEachObject([&](engine::GameObject&) { ++n; });
        return n;
    }
};

void BM_GameSceneFrameHeadless(benchmark::State& state) {
    MidMatch m;
    for (auto _ : state) m.e.frame(1.0 / 60);
    state.counters["objects"] = m.objects();
}
BENCHMARK(BM_GameSceneFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_GameSceneFrameRenderedOffscreen(benchmark::State& state) {
    MidMatch m;
    engine::sdl::OffscreenCanvas canvas(m.e);
    canvas.render();  // sprites and texts load once, as on the first frame on screen
    for (auto _ : state) {
        m.e.frame(1.0 / 60);
        canvas.render();
    }
    state.counters["objects"] = m.objects();
}
BENCHMARK(BM_GameSceneFrameRenderedOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
