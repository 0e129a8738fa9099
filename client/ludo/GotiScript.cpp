/*
 * Decides when a goti may be tapped and which dice value a tap sends. Room messages arrive in
 * onRecivedMassage: "READY_GOTI" sets Enable and stores the turn's values in TurnValue, and a new
 * turn or the end of the match withdraws the offer. TapGotiAction reads both fields and either
 * picks a value by rule or hands the list to the number panel. The choice leaves through select,
 * which passes the goti's index and the value to the room link. The goti does not walk itself:
 * currentPosition and isMoving are only read here, apart from the reset in updateData.
 */
#include "ludo/GotiScript.h"

#include <optional>

#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/Board.h"
#include "ludo/LudoPath.h"
#include "match/SeatKit.h"
#include "matchlink/Listener.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "matchlink/roomlink.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

void playHighlight(engine::GameObject* obj, bool on) {
    if (obj && obj->highlight()) obj->highlight()->playing = on;
}

// The values of a "STEPS" list as whole numbers; nothing when an entry is not a number.
std::optional<std::vector<int>> valuesOf(const nlohmann::json& list) {
    // An empty result and no result differ: something that is not a list counts as no values,
    // while one bad entry voids the whole list, and TapGotiAction then stops.
    std::vector<int> out;
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        auto v = MatchMessage::integerOf(entry);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

bool contains(const std::vector<int>& values, int v) {
    for (int x : values)
        if (x == v) return true;
    return false;
}

Listener* findListener(engine::Engine& e) {
    engine::GameObject* canvas = e.findAny("Canvas");
    return canvas ? canvas->controller<Listener>() : nullptr;
}

}  // namespace

GotiScript::GotiScript() {
    action("TapGotiAction", [this] { TapGotiAction(); });
}

void GotiScript::Awake() {
    Indicator = ref("Indicator");
    animator = ref("animator");
    // The goti's own number buttons are optional: only those below the goti count.
    if (engine::GameObject* p = gameObject().findDescendant("Panel")) {
        Panel = p;
        for (const auto& child : p->children())
            if (child->button()) {
                // The raw child pointer is kept both in Button and in the listener, so the
                // children of the panel must live as long as this goti.
                Button.push_back(child.get());
                child->button()->addListener([this, b = child.get()] { numberSelection(b); });
            }
    }
    InitialPositionVector = gameObject().worldPosition();
    if (auto* img = gameObject().image()) originalColor = img->color;
    screen::setShown(Indicator, false);
    screen::setShown(animator, false);
    screen::setShown(Panel, false);
    // May still be null if the canvas has no Listener yet; select looks again before it sends.
    listener = findListener(engine());
}

void GotiScript::OnEnable() {
    // A second enable without a disable in between would subscribe each handler twice, and every
    // message would be handled twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(
        GameDelegate::onRecivedMassage.subscribe(this, &GotiScript::onRecivedMassage));
    subscriptions_.add(GameDelegate::onStopSelection.subscribe(this, &GotiScript::onStopSelection));
    subscriptions_.add(GameDelegate::onHideGotipanel.subscribe(this, &GotiScript::removeOption));
    subscriptions_.add(
        GameDelegate::onDisableAllGoti.subscribe(this, &GotiScript::onDisableAllGoti));
    subscriptions_.add(GameDelegate::onRemoveNumber.subscribe(this, &GotiScript::onRemoveNumber));
    subscriptions_.add(GameDelegate::onPlayerSyncronized.subscribe(this, &GotiScript::syncronized));
}

void GotiScript::OnDisable() {
    // Emptying the set is also what lets the next OnEnable pass its guard and subscribe again.
    subscriptions_.clear();
}

// An unknown tag still sends the goti back to base but leaves the earlier path in place.
void GotiScript::updateData(const std::string& tag) {
    currentPosition = -1;
    if (auto path = ludo::pathFor(tag)) {
        initialPosition = path->initialPosition;
        homeEntryPoint = path->homeEntryPoint;
        winingPoint = path->winingPoint;
    }
}

// Example with the path of "Player1" (28, 65, 70): step 30 gives 28 + 30 = 58, past the 52 track
// cells, so cell 6; step 51 gives 65, the first home cell; step 56 gives 70.
int GotiScript::cellOf(int position) const {
    return ludo::cellOf(initialPosition, homeEntryPoint, position);
}

void GotiScript::onRecivedMassage(const std::string&, const std::string& msg) {
    auto m = MatchMessage::parse(msg);
    if (!m) return;
    // A new turn and the end of the match concern every goti, so both are handled before the test
    // on the player's name.
    if (m->is(MatchTags::TURN)) {
        Enable = false;
        screen::setShown(animator, false);
        playHighlight(animator, false);
        if (auto* img = gameObject().image()) img->color = originalColor;
        return;
    }
    if (match::endsMatch(*m)) {
        // Nothing moves after the end: no goti stays offered.
        Enable = false;
        removeOption();
        stopHighlight();
        return;
    }
    // The empty name is refused explicitly: a goti that no seat has named yet must not match a
    // message that carries no player.
    if (m->textOr(MatchTags::PLAYER) != playerName || playerName.empty()) return;
    if (m->is(MatchTags::READY_GOTI)) {
        auto position = m->integer(MatchTags::POSITION);
        if (!position) return;
        // Only the goti named by the message is offered, but each goti of that player takes over
        // the value list below.
        if (*position == index) {
            Enable = true;
            screen::setShown(animator, true);
            playHighlight(animator, true);
        }
        auto steps = m->list(MatchTags::STEPS);
        // Without a list the values become an empty array, and a tap then sends nothing.
        TurnValue = steps ? nlohmann::json(*steps) : nlohmann::json::array();
    } else if (m->is(MatchTags::GOTI_WIN)) {
        // The field holds the goti's index here, not a step on the path; a missing field equals no
        // index.
        if (m->integer(MatchTags::FROM_POSITION) == index) hideWhenStill();
    }
}

// A goti that reaches home is taken off the board, but only once its walk there has been
// seen: "GOTI_WIN" arrives right behind the "MOVE_GOTI" that starts the walk.
void GotiScript::hideWhenStill() {
    if (!isMoving) {
        gameObject().setActive(false);
        return;
    }
    // The goti is passed as a parameter, not captured: the routine keeps its parameters across the
    // wait, whereas the captures would die with the temporary lambda at the end of this statement.
    startRoutine([](GotiScript* self) -> engine::Routine {
        co_await engine::WaitUntil{[self] { return !self->isMoving; }};
        self->gameObject().setActive(false);
    }(this));
}

void GotiScript::TapGotiAction() {
    // Raised before the Enable test, so a tap on a goti that is not offered raises it too.
    GameDelegate::hideButton();
    if (!Enable) return;
    GameDelegate::hideGotipanel();
    // Gotis of other players can be enabled as well, since "READY_GOTI" is handled for every seat;
    // only those of the local player may answer a tap.
    if (playerName != SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID)) return;
    auto values = valuesOf(TurnValue);
    if (!values) return;  // a value that is not a number ends the tap
    const std::size_t n = values->size();
    const bool atBase = currentPosition == -1;
    const bool has6 = contains(*values, 6), has1 = contains(*values, 1);
    // With several values the player chooses only where there is a real choice. On the path that
    // is every time, so {3, 4} opens the panel; at base it takes both 1 and 6. At base {6, 3}
    // plays the 6 and {3, 1} the 1 at once, while {3, 4} sends nothing.
    if (n >= 2 && (!atBase || (has1 && has6))) {
        // Enable stays true: no value has been picked yet, so another tap can bring the panel up
        // again.
        GameDelegate::showButton(TurnValue, &gameObject());
    } else if (n >= 2 && has6) {
        GameDelegate::stopAnimation();
        Enable = false;
        GameDelegate::showRemoveNumber(6);
        GameDelegate::selectNumber(6);
        select(6);
    } else if (n >= 2 && has1) {
        GameDelegate::stopAnimation();
        GameDelegate::showRemoveNumber(1);
        GameDelegate::selectNumber(1);
        select(1);
        Enable = false;
    } else if (n == 1) {
        // A lone value is sent without asking, whatever it is; at base the animation is stopped
        // only for a 6 or a 1.
        const int v = values->front();
        if (!atBase || v == 6 || v == 1) GameDelegate::stopAnimation();
        GameDelegate::selectNumber(v);
        select(v);
        Enable = false;
    }
    stopHighlight();
}

void GotiScript::numberSelection(engine::GameObject* button) {
    // The value is read from the text of the button's first child; a button without a child, or
    // with a label that is no whole number, does nothing.
    if (!button || button->children().empty()) return;
    engine::GameObject* label = button->children().front().get();
    auto v = label->text() ? MatchMessage::integerOf(label->text()->value) : std::nullopt;
    if (!v) return;
    GameDelegate::stopAnimation();
    GameDelegate::selectNumber(*v);
    select(*v);
    Enable = false;
    removeOption();
    GameDelegate::StartDisableAllGoti();
}

void GotiScript::select(int value) {
    // The lookup is repeated for as long as none was found. Without a Listener or its room link
    // the choice is dropped silently.
    if (!listener) listener = findListener(engine());
    if (listener && listener->m_roomlink) listener->m_roomlink->userSelectGoti(index, value);
}

void GotiScript::stopHighlight() {
    playHighlight(animator, false);
    screen::setShown(animator, false);
}

void GotiScript::onStopSelection() {
    stopHighlight();
}

void GotiScript::removeOption() {
    // Only the marks disappear. Enable is left alone, which TapGotiAction relies on when it raises
    // hideGotipanel and goes on with the tap.
    screen::setShown(Indicator, false);
    screen::setShown(animator, false);
}

void GotiScript::onDisableAllGoti() {
    Enable = false;
}

void GotiScript::onRemoveNumber(int) {
    // The whole list goes, whichever number is given; taps send nothing until the next
    // "READY_GOTI" for this player fills it again.
    TurnValue = nlohmann::json::array();
}

void GotiScript::syncronized(const std::string&, const std::array<int, 3>&) {}

// The tests run left, right, top, bottom and the first hit wins, so a goti both left of cell 72
// and above cell 53 counts as LEFT. A reference cell that is not found skips its test, and a goti
// that passes none is in the CENTER.
int GotiScript::getGotiPosition(const engine::GameObject& goti) {
    engine::Engine& e = goti.engine();
    const engine::Vec2 p = goti.worldPosition();
    auto ref = [&e](int n) -> const engine::GameObject* { return Board::findCell(e, n); };
    // y grows downwards on the canvas: "above" is a smaller y.
    if (auto* c = ref(72); c && p.x < c->worldPosition().x) return LEFT;
    if (auto* c = ref(60); c && p.x > c->worldPosition().x) return RIGHT;
    if (auto* c = ref(53); c && p.y < c->worldPosition().y) return TOP;
    if (auto* c = ref(65); c && p.y > c->worldPosition().y) return BOTTOM;
    return CENTER;
}
