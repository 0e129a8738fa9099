#include "AutoplayLudo.h"

#include "Engine.h"
#include "GameObject.h"
#include "GotiScript.h"
#include "NumberPanel.h"
#include "PlayerScript.h"
#include "PreferenceKeys.h"
#include "SecurePlayerPrefs.h"

namespace autoplay {
namespace {

bool tappable(const engine::GameObject* o) {
    return o && o->activeInHierarchy() && o->button() && o->button()->interactable;
}

NumberPanel* numberPanel(engine::Engine& engine) {
    engine::GameObject* o = engine.find("NumberPanel");
    return o ? o->controller<NumberPanel>() : nullptr;
}

bool anyWalking(engine::Engine& engine) {
    for (engine::GameObject* o : engine.findAllWithTag("Goti"))
        if (auto* g = o->controller<GotiScript>(); g && g->isMoving) return true;
    return false;
}

}  // namespace

engine::GameObject* nextLudoTap(engine::Engine& engine, std::string& what) {
    if (NumberPanel* panel = numberPanel(engine)) {
        for (engine::GameObject* b : panel->Button) {
            if (!tappable(b)) continue;
            engine::GameObject* label = b->children().empty() ? nullptr : b->children()[0].get();
            what = "pick " + (label && label->text() ? label->text()->value : b->name()) +
                   " on the number panel";
            return b;
        }
    }
    engine::GameObject* seatObject = engine.findWithTag("current");
    auto* seat = seatObject ? seatObject->controller<PlayerScript>() : nullptr;
    if (!seat) return nullptr;
    if (seat->isTimeOn && seat->rollAnnounced() && tappable(seat->LudoDice)) {
        what = "roll the dice";
        return seat->LudoDice;
    }
    if (seat->isRotateDice) return nullptr;
    // A goti on the board with several values opens the number panel; prefer it, as a
    // player who wants to choose would.
    const std::string me = SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID);
    GotiScript* pick = nullptr;
    for (GotiScript* g : seat->goti) {
        if (!g->Enable || g->playerName != me || !tappable(&g->gameObject())) continue;
        if (!pick || (g->currentPosition != -1 && g->TurnValue.size() > 1)) pick = g;
    }
    if (!pick) return nullptr;
    what = "move goti " + std::to_string(pick->index) +
           (pick->currentPosition == -1 ? " out of its base"
                                        : " from step " + std::to_string(pick->currentPosition));
    return &pick->gameObject();
}

bool ludoConditionKnown(const std::string& c) {
    return c == "walking" || c == "number-panel" || c == "end";
}

bool ludoCondition(engine::Engine& engine, const std::string& c) {
    if (c == "walking") return anyWalking(engine);
    if (c == "number-panel") {
        NumberPanel* panel = numberPanel(engine);
        return panel && panel->Panel && panel->Panel->activeInHierarchy();
    }
    if (c == "end") {
        for (const char* name : {"WinnerPanel", "drawGame"})
            if (engine.find(name)) return true;
    }
    return false;
}

}  // namespace autoplay
