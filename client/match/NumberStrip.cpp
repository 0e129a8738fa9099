/*
 * Offers the dice values a goti can move with and sends the tapped one to the match link. A show
 * event stores the goti's number, labels up to three buttons and moves the strip to the goti; a
 * tap reads the value back from the button's label and pairs it with the stored number. A hide
 * event, a new turn or the end of the match withdraws the offer. The derived board class supplies
 * the goti's number and side.
 */
#include "match/NumberStrip.h"

#include <algorithm>
#include <optional>

#include "core/GameDelegate.h"
#include "match/SeatKit.h"
#include "matchlink/MatchLink.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

// The label of a value button: its first child with a text, else its own text.
engine::Text* labelOf(engine::GameObject* button) {
    // Only direct children are searched, so a text nested deeper is missed. The result can be
    // null, and both callers check for that.
    if (!button) return nullptr;
    for (const auto& child : button->children())
        if (child->text()) return child->text();
    return button->text();
}

}  // namespace

NumberStrip::NumberStrip() {
    needs({"Panel", "arrow", "NumberButton1", "NumberButton2", "NumberButton3"});
}

void NumberStrip::Awake() {
    Panel = ref("Panel");
    arrow = ref("arrow");
    Button.clear();
    for (int i = 1; i <= kButtons; ++i) {
        engine::GameObject* b = ref("NumberButton" + std::to_string(i));
        // A null button is stored too, which keeps the positions fixed: Button[0] is always
        // NumberButton1.
        Button.push_back(b);
        // Each listener captures its own button, because the tap handler finds the value through
        // the button's label.
        if (b && b->button()) b->button()->addListener([this, b] { numberSelection(b); });
    }
    onHideButtonPanel();
}

void NumberStrip::OnEnable() {
    // A second enable without a disable between them would otherwise subscribe again, and each
    // event would be handled twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(
        GameDelegate::onRecivedMassage.subscribe(this, &NumberStrip::onRecivedMassage));
    subscriptions_.add(
        GameDelegate::onHideButtonPanel.subscribe(this, &NumberStrip::onHideButtonPanel));
    subscriptions_.add(
        GameDelegate::onShowButtonPanel.subscribe(this, &NumberStrip::onShowButtonPanel));
}

void NumberStrip::OnDisable() {
    // Emptying the set also lets the next OnEnable get past its check and subscribe again.
    subscriptions_.clear();
}

void NumberStrip::onRecivedMassage(const std::string&, const std::string& msg) {
    auto m = MatchMessage::parse(msg);
    // A new turn, or the end of the match, takes back the values offered.
    if (m && (m->is(MatchTags::TURN) || match::endsMatch(*m))) onHideButtonPanel();
}

// GotiNumber is left alone on purpose of order: numberSelection hides the strip first and sends
// the number afterwards, so resetting it here would send the wrong goti.
void NumberStrip::onHideButtonPanel() {
    for (engine::GameObject* b : Button) screen::setShown(b, false);
    screen::setShown(Panel, false);
    screen::setShown(arrow, false);
}

void NumberStrip::onShowButtonPanel(const nlohmann::json& TurnValue, engine::GameObject* goti) {
    // Without a goti or a list the event is ignored, and whatever the strip showed before stays.
    if (!goti || !TurnValue.is_array()) return;
    GotiNumber = gotiIndex(*goti);
    screen::setShown(Panel, true);
    // All buttons are hidden first, so a list shorter than the previous one leaves no old value to
    // tap.
    for (engine::GameObject* b : Button) screen::setShown(b, false);
    // The strip holds three buttons; a longer list shows its first three values.
    const int shown = std::min<int>(static_cast<int>(TurnValue.size()), kButtons);
    // Offsets run evenly around zero: three values give x = -60, 0 and 60, two give -30 and 30,
    // and a single one gives 0.
    for (int i = 0; i < shown; ++i) {
        engine::GameObject* b = Button[i];
        if (!b) continue;
        screen::setShown(b, true);
        if (engine::Text* label = labelOf(b))
            label->value = MatchMessage::textOf(TurnValue[i]).value_or("");
        // The shown buttons sit centred in the strip.
        b->transform.position.x = (i - (shown - 1) / 2.0f) * kButtonSpacing;
    }
    if (Panel) {
        const Side side = sideOf(*goti);
        // The panel shifts to positive x for a goti on the left and to negative x for one on the
        // right: 32 for two values, 60 for any other count. On Side::Other it stays at 0.
        const float shift = shown == 2 ? 32 : 60;
        Panel->transform.position.x = side == Side::Left ? shift : side == Side::Right ? -shift : 0;
    }
    screen::setShown(arrow, true);
    gameObject().setWorldPosition(goti->worldPosition());
}

void NumberStrip::numberSelection(engine::GameObject* button) {
    engine::Text* label = labelOf(button);
    // The label is the only place the offered value is kept, so its text must stay a plain
    // integer. A label that does not read as one makes the tap do nothing, and the strip stays
    // open.
    auto v = label ? MatchMessage::integerOf(label->value) : std::nullopt;
    if (!v) return;
    // The hub hears of the choice and the strip closes before the move goes to the link; the gotis
    // are disabled last, once the choice has been passed on.
    GameDelegate::stopAnimation();
    GameDelegate::selectNumber(*v);
    onHideButtonPanel();
    engine::GameObject* canvas = engine().findAny("Canvas");
    if (auto* link = canvas ? canvas->controller<MatchLink>() : nullptr)
        link->userSelectGoti(GotiNumber, *v);
    GameDelegate::StartDisableAllGoti();
}
