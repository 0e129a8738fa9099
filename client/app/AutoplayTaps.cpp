/*
 * Reads buttons and panels as the player would see them, so that the players of both boards share
 * one rule for what can be tapped and which value to take.
 */
#include "app/AutoplayTaps.h"

#include "matchlink/MatchMessage.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace autoplay {

bool tappable(const engine::GameObject* o) {
    return o && o->activeInHierarchy() && o->button() && o->button()->interactable;
}

// The button must not be null; a missing label or one without text gives no value.
std::optional<int> valueOf(const engine::GameObject* button) {
    const engine::GameObject* label =
        button->children().empty() ? nullptr : button->children()[0].get();
    if (!label || !label->text()) return std::nullopt;
    return MatchMessage::integerOf(label->text()->value);
}

engine::GameObject* pickValue(const std::vector<engine::GameObject*>& buttons,
                              const std::function<bool(int)>& fits, std::string& what) {
    engine::GameObject* pick = nullptr;
    for (engine::GameObject* b : buttons) {
        if (!tappable(b)) continue;
        const auto v = valueOf(b);
        // Keeps the first tappable button as a fallback. With 6 and 3 shown and only 3 fitting,
        // the pick starts at 6 and moves to 3; if neither fits, it stays at 6.
        if (!pick) pick = b;
        if (v && fits(*v)) {
            pick = b;
            break;
        }
    }
    if (!pick) return nullptr;
    const auto v = valueOf(pick);
    what = "pick " + (v ? std::to_string(*v) : pick->name()) + " on the number panel";
    return pick;
}

bool matchOver(engine::Engine& engine) {
    for (const char* name : {"WinnerPanel", "drawGame"})
        if (engine.find(name)) return true;
    return false;
}

}  // namespace autoplay
