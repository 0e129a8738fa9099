/*
 * Passes the referee's messages to a DiceCheck and puts its verdict on the result panels. Awake
 * collects the labels and icons and blanks them; while enabled, the object hears every match
 * message through its subscription. A deal blanks the panels again, and a verdict from the check
 * goes to the log and then to show.
 */
#include "match/DiceCheckLabel.h"

#include <nlohmann/json.hpp>

#include "core/GameDelegate.h"
#include "matchlink/MatchMessage.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

// A missing field, an entry that is not text or a name that finds no object is skipped, so the
// list holds no null pointers.
std::vector<engine::GameObject*> objects(const engine::Behaviour& owner, const std::string& field) {
    std::vector<engine::GameObject*> out;
    const nlohmann::json& names = owner.field(field);
    if (!names.is_array()) return out;
    for (const auto& n : names)
        if (n.is_string())
            if (engine::GameObject* o = owner.ref(n.get<std::string>())) out.push_back(o);
    return out;
}

}  // namespace

void DiceCheckLabel::Awake() {
    labels = objects(*this, "labels");
    icons = objects(*this, "icons");
    if (field("verifiedSprite").is_string()) verifiedSprite = field("verifiedSprite");
    if (field("warningSprite").is_string()) warningSprite = field("warningSprite");
    // Comes after both lists are filled, since show walks them.
    show(nullptr);
}

void DiceCheckLabel::OnEnable() {
    // The guard keeps a single subscription; hearing each roll twice would shift the numbers the
    // check relies on.
    if (subscriptions_.empty())
        subscriptions_.add(
            GameDelegate::onRecivedMassage.subscribe(this, &DiceCheckLabel::onRecivedMassage));
}
void DiceCheckLabel::OnDisable() {
    subscriptions_.clear();
}
void DiceCheckLabel::OnDestroy() {
    subscriptions_.clear();
}

void DiceCheckLabel::onRecivedMassage(const std::string& sender, const std::string& msg) {
    // Dice, deals and results are the referee's alone.
    if (sender != "#server") return;
    try {
        auto m = MatchMessage::parse(msg);
        if (!m) return;
        // hear returns no verdict for a deal, so the old one has to be cleared here.
        if (m->is("START_DEAL")) show(nullptr);
        if (auto verdict = check_.hear(*m)) {
            engine().log().write(verdict->text());
            show(&*verdict);
        }
    } catch (...) {
        // A bad message stops its own handling only.
    }
}

void DiceCheckLabel::show(const DiceCheck::Verdict* verdict) {
    const bool good = verdict && verdict->verified();
    const engine::Color colour =
        good ? engine::Color{120, 224, 130, 255} : engine::Color{255, 120, 104, 255};
    for (engine::GameObject* label : labels) {
        screen::setText(label, verdict ? verdict->text() : "");
        if (label->text()) label->text()->color = colour;
    }
    for (engine::GameObject* icon : icons) {
        icon->setActive(verdict != nullptr);
        // A hidden icon keeps its last picture, which is set again before a later verdict needs
        // it.
        if (!verdict) continue;
        if (!icon->image()) icon->addImage();
        icon->image()->sprite = good ? verifiedSprite : warningSprite;
    }
}
