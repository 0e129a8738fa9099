#include "app/AutoplayLudo.h"

#include <optional>

#include "app/AutoplayTaps.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/GotiScript.h"
#include "ludo/NumberPanel.h"
#include "ludo/PlayerScript.h"
#include "matchlink/MatchMessage.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace autoplay {
namespace {

NumberPanel* numberPanel(engine::Engine& engine) {
    engine::GameObject* o = engine.find("NumberPanel");
    return o ? o->controller<NumberPanel>() : nullptr;
}

bool anyWalking(engine::Engine& engine) {
    for (engine::GameObject* o : engine.findAllWithTag("Goti"))
        if (auto* g = o->controller<GotiScript>(); g && g->isMoving) return true;
    return false;
}

// Whether a goti at `position` can move by `value`: out of the base with a 1 or a 6, and
// never past home (step 56). The server offers the values some goti can use; a player
// picks one that this goti can.
bool fits(int position, int value) {
    if (position == -1) return value == 1 || value == 6;
    return position >= 0 && position + value <= 56;
}

bool anyFits(const GotiScript& g) {
    if (!g.TurnValue.is_array()) return false;
    for (const auto& v : g.TurnValue) {
        const auto n = MatchMessage::integerOf(v);
        if (n && fits(g.currentPosition, *n)) return true;
    }
    return false;
}

}  // namespace

engine::GameObject* nextLudoTap(engine::Engine& engine, std::string& what) {
    engine::GameObject* seatObject = engine.findWithTag("current");
    auto* seat = seatObject ? seatObject->controller<PlayerScript>() : nullptr;
    if (NumberPanel* panel = numberPanel(engine)) {
        const GotiScript* goti = seat ? seat->gotiByIndex(panel->GotiNumber) : nullptr;
        auto fitsGoti = [goti](int v) { return goti && fits(goti->currentPosition, v); };
        if (engine::GameObject* pick = pickValue(panel->Button, fitsGoti, what)) return pick;
    }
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
        if (!anyFits(*g)) continue;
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
    return c == "end" && matchOver(engine);
}

}  // namespace autoplay
