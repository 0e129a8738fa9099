/*
 * Chooses the next tap at a Snakes & Ladders table and answers a script's wait conditions from the
 * live scene. Each call looks up the "current" seat and the number panel again, so no choice
 * carries over between frames. What does persist is one process-wide record of when the last climb
 * and slide began, filled by sound events and read by the "ladder" and "snake" conditions. Both
 * entry points touch that record first, because it hears nothing until it has been created.
 */
#include "app/AutoplaySnakes.h"

#include "app/AutoplayTaps.h"
#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "snakes/BasePlay.h"
#include "snakes/GotiScri.h"
#include "snakes/NumPanel.h"
#include "snakes/PlayerScri.h"

namespace autoplay {
namespace {

// When the last climb and slide started, on the engine's clock.
struct Glides {
    // At -10, a clock reading of 0 or more gives at least 10 s elapsed, so midGlide stays false
    // until a sound has been heard.
    double ladder = -10, snake = -10;
    engine::Engine* engine = nullptr;
    SubscriptionSet heard;
    Glides() {
        heard.add(GameDelegate::onLadderSound.subscribe(this, &Glides::onLadder));
        heard.add(GameDelegate::onSnakeSound.subscribe(this, &Glides::onSnake));
    }
    void onLadder(int) {
        if (engine) ladder = engine->time();
    }
    void onSnake(int) {
        if (engine) snake = engine->time();
    }
};
Glides& glides(engine::Engine& engine) {
    static Glides g;
    // The static object outlives a single engine, so the pointer is renewed at each call and the
    // handlers read the clock of the engine last passed in.
    g.engine = &engine;
    return g;
}

// Half way through a glide: between 0.4 and 0.7 s of its 1 s.
bool midGlide(engine::Engine& engine, double started) {
    // A climb heard at 12.0 counts at 12.5 (0.5 s) but no longer at 12.8 (0.8 s).
    const double t = engine.time() - started;
    return t >= 0.4 && t <= 0.7;
}

NumPanel* numberPanel(engine::Engine& engine) {
    engine::GameObject* o = engine.find("NumberPanel");
    return o ? o->controller<NumPanel>() : nullptr;
}

// A value fits when it does not go past 100 (any value enters the board).
bool fits(int position, int value) {
    // A goti off the board counts from 0, so -1 with a 6 gives 6. From 97 a 3 lands on 100 and
    // fits, while a 4 gives 101 and does not.
    return (position < 0 ? 0 : position) + value <= 100;
}

}  // namespace

engine::GameObject* nextSnakesTap(engine::Engine& engine, std::string& what) {
    // Called for its side effect: the subscriptions must exist before the first climb or slide
    // starts.
    glides(engine);
    engine::GameObject* seatObject = engine.findWithTag("current");
    auto* seat = seatObject ? seatObject->controller<PlayerScri>() : nullptr;
    if (NumPanel* panel = numberPanel(engine)) {
        const GotiScri* goti = seat ? seat->gotiByIndex(panel->GotiNumber) : nullptr;
        auto fitsGoti = [goti](int v) { return goti && fits(goti->currentPosition, v); };
        // With no tappable button, as on a hidden panel, pickValue returns nullptr and the choice
        // falls through to the dice and the gotis.
        if (engine::GameObject* pick = pickValue(panel->Button, fitsGoti, what)) return pick;
    }
    if (!seat) return nullptr;
    if (seat->isTimeOn && seat->rollAnnounced() && tappable(seat->LudoDice)) {
        what = "roll the dice";
        return seat->LudoDice;
    }
    if (seat->isRotateDice || seat->moving()) return nullptr;
    const std::string me = SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID);
    for (GotiScri* g : seat->goti) {
        // The first goti in seat order that passes wins; its values are not compared here.
        if (!g->Enable || g->playerName != me || !tappable(&g->gameObject())) continue;
        what = "move the goti " + (g->currentPosition < 0
                                       ? std::string("onto the board")
                                       : "from cell " + std::to_string(g->currentPosition));
        return &g->gameObject();
    }
    return nullptr;
}

bool snakesConditionKnown(const std::string& c) {
    return c == "walking" || c == "ladder" || c == "snake" || c == "number-panel" || c == "end";
}

bool snakesCondition(engine::Engine& engine, const std::string& c) {
    Glides& g = glides(engine);
    if (c == "walking") {
        for (engine::GameObject* o : engine.findAllWithTag("Goti"))
            if (auto* goti = o->controller<GotiScri>(); goti && goti->isMoving) return true;
        return false;
    }
    if (c == "ladder") return midGlide(engine, g.ladder);
    if (c == "snake") return midGlide(engine, g.snake);
    if (c == "number-panel") {
        NumPanel* panel = numberPanel(engine);
        return panel && panel->Panel && panel->Panel->activeInHierarchy();
    }
    // An unknown word ends here as false.
    return c == "end" && matchOver(engine);
}

}  // namespace autoplay
