#include "snakes/NumPanel.h"

#include <algorithm>
#include <optional>

#include "core/GameDelegate.h"
#include "matchlink/MatchLink.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "snakes/GotiScri.h"
#include "snakes/SnakeBoard.h"

namespace {

engine::Text* labelOf(engine::GameObject* button) {
    if (!button) return nullptr;
    for (const auto& child : button->children())
        if (child->text()) return child->text();
    return button->text();
}

}  // namespace

NumPanel::NumPanel() {
    needs({"Panel", "arrow", "NumberButton1", "NumberButton2", "NumberButton3"});
}

void NumPanel::Awake() {
    Panel = ref("Panel");
    arrow = ref("arrow");
    Button.clear();
    for (int i = 1; i <= kButtons; ++i) {
        engine::GameObject* b = ref("NumberButton" + std::to_string(i));
        Button.push_back(b);
        if (b && b->button()) b->button()->addListener([this, b] { numberSelection(b); });
    }
    onHideButtonPanel();
}

void NumPanel::OnEnable() {
    if (!subscriptions_.empty()) return;
    subscriptions_.add(GameDelegate::onRecivedMassage.subscribe(this, &NumPanel::onRecivedMassage));
    subscriptions_.add(
        GameDelegate::onHideButtonPanel.subscribe(this, &NumPanel::onHideButtonPanel));
    subscriptions_.add(
        GameDelegate::onShowButtonPanel.subscribe(this, &NumPanel::onShowButtonPanel));
}

void NumPanel::OnDisable() {
    subscriptions_.clear();
}

void NumPanel::onRecivedMassage(const std::string&, const std::string& msg) {
    auto m = MatchMessage::parse(msg);
    if (m && m->is(MatchTags::TURN)) onHideButtonPanel();
}

void NumPanel::onHideButtonPanel() {
    for (engine::GameObject* b : Button) screen::setShown(b, false);
    screen::setShown(Panel, false);
    screen::setShown(arrow, false);
}

void NumPanel::onShowButtonPanel(const nlohmann::json& TurnValue, engine::GameObject* goti) {
    if (!goti || !TurnValue.is_array()) return;
    auto* g = goti->controller<GotiScri>();
    GotiNumber = g ? g->index : 0;
    screen::setShown(Panel, true);
    for (engine::GameObject* b : Button) screen::setShown(b, false);
    // Three buttons: a longer list shows its first three values.
    const int shown = std::min<int>(static_cast<int>(TurnValue.size()), kButtons);
    for (int i = 0; i < shown; ++i) {
        engine::GameObject* b = Button[i];
        if (!b) continue;
        screen::setShown(b, true);
        if (engine::Text* label = labelOf(b))
            label->value = MatchMessage::textOf(TurnValue[i]).value_or("");
        b->transform.position.x = (i - (shown - 1) / 2.0f) * kButtonSpacing;
    }
    if (Panel) {
        const int side = GotiScri::getGotiPosition(*goti);
        const float shift = shown == 2 ? 32 : 60;
        Panel->transform.position.x = side == GotiScri::LEFT    ? shift
                                      : side == GotiScri::RIGHT ? -shift
                                                                : 0;
    }
    screen::setShown(arrow, true);
    gameObject().setWorldPosition(goti->worldPosition());
}

void NumPanel::numberSelection(engine::GameObject* button) {
    engine::Text* label = labelOf(button);
    auto v = label ? MatchMessage::integerOf(label->value) : std::nullopt;
    if (!v) return;
    GameDelegate::stopAnimation();
    GameDelegate::selectNumber(*v);
    onHideButtonPanel();
    if (MatchLink* link = snakes::matchLink(engine())) link->userSelectGoti(GotiNumber, *v);
    GameDelegate::StartDisableAllGoti();
}
