// One frame of a 200-object screen: the engine alone (headless) and the engine plus an
// offscreen software render of the 720 × 1280 canvas.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/sdl/OffscreenCanvas.h"

namespace {

// Turns its object a little every fixed step, as a spinner does.
class Spin : public engine::Behaviour {
  public:
    void FixedUpdate() override { gameObject().transform.rotation += 5; }
};

// 40 rows of five objects: a rounded panel holding a sprite, a label, a tinted button with
// a caption, and a fill bar; every fifth row spins.
void buildScreen(engine::Engine& e) {
    const char* sprites[] = {"Dices/dice_3", "Avtar/4", "Emoji/E_2", "Icons/coin", "Goti/red"};
    engine::GameObject* list = e.createObject("List");
    list->transform.size = {720, 1280};
    for (int r = 0; r < 40; ++r) {
        engine::GameObject* row = e.createObject("Row" + std::to_string(r), list);
        row->transform.size = {680, 110};
        row->transform.position = {0, -600.0f + r * 32};
        auto& bg = row->addImage();
        bg.color = {36, 48, 90, 230};
        bg.rounded = true;
        engine::GameObject* pic = e.createObject("Pic", row);
        pic->transform.size = {90, 90};
        pic->transform.position = {-280, 0};
        pic->addImage().sprite = sprites[r % 5];
        if (r % 5 == 0) pic->addController<Spin>();
        engine::GameObject* label = e.createObject("Label", row);
        label->transform.size = {300, 40};
        label->transform.position = {-60, -20};
        label->addText().value =
            "Player " + std::to_string(r) + " won \xE2\x82\xB9" + std::to_string(r * 50);
        engine::GameObject* button = e.createObject("Play", row);
        button->transform.size = {160, 70};
        button->transform.position = {230, 0};
        button->addImage().sprite = "UI/button_green";
        button->addButton();
        button->addText().value = "Play";
        engine::GameObject* bar = e.createObject("Clock", row);
        bar->transform.size = {300, 12};
        bar->transform.position = {-60, 30};
        auto& fill = bar->addImage();
        fill.color = {255, 200, 61, 255};
        fill.fillAmount = 0.3f + 0.01f * r;
    }
}

int countObjects(engine::Engine& e) {
    int n = 0;
    e.forEachObject([&](engine::GameObject&) { ++n; });
    return n;
}

void BM_FrameHeadless(benchmark::State& state) {
    engine::Engine e{engine::EngineOptions{}};
    buildScreen(e);
    for (auto _ : state) e.frame(1.0 / 60.0);
    state.counters["objects"] = countObjects(e);
}
BENCHMARK(BM_FrameHeadless);

void BM_FrameRenderedOffscreen(benchmark::State& state) {
    engine::Engine e{engine::EngineOptions{}};
    buildScreen(e);
    engine::sdl::OffscreenCanvas canvas(e);
    canvas.render();  // loads sprites and renders the texts once, as the first frame on screen does
    for (auto _ : state) {
        e.frame(1.0 / 60.0);
        canvas.render();
    }
    state.counters["objects"] = countObjects(e);
}
BENCHMARK(BM_FrameRenderedOffscreen)->Unit(benchmark::kMillisecond);

void BM_RenderOnlyOffscreen(benchmark::State& state) {
    engine::Engine e{engine::EngineOptions{}};
    buildScreen(e);
    engine::sdl::OffscreenCanvas canvas(e);
    canvas.render();
    for (auto _ : state) canvas.render();
}
BENCHMARK(BM_RenderOnlyOffscreen)->Unit(benchmark::kMillisecond);

// A real screen: the start screen as the app shows it.
void BM_StartScreenRenderedOffscreen(benchmark::State& state) {
    engine::Engine e{engine::EngineOptions{}};
    e.loadSceneNow("firstScene");
    engine::sdl::OffscreenCanvas canvas(e);
    canvas.render();
    for (auto _ : state) {
        e.frame(1.0 / 60.0);
        canvas.render();
    }
    state.counters["objects"] = countObjects(e);
}
BENCHMARK(BM_StartScreenRenderedOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
