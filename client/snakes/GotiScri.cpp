/*
 * Turns match messages into an offer of this goti and a tap into the dice value it moves with. A
 * "READY_GOTI" naming its player and index sets Enable and lights the glow, and the list in
 * TurnValue says what may be picked. TapGotiAction then either sends a value at once through
 * select or asks for a choice, which comes back through numberSelection when a panel button is
 * pressed. TURN and the end of the match withdraw the offer. Awake has to run first, since it
 * binds the glow, the panel and the buttons that the handlers use.
 */
#include "snakes/GotiScri.h"

#include <optional>

#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "match/SeatKit.h"
#include "matchlink/Listen.h"
#include "matchlink/MatchLink.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "snakes/SnakeBoard.h"

namespace {

void playHighlight(engine::GameObject* obj, bool on) {
    if (obj && obj->highlight()) obj->highlight()->playing = on;
}

// The values of a "STEPS" list as whole numbers; nothing when an entry is not a number.
std::optional<std::vector<int>> valuesOf(const nlohmann::json& list) {
    std::vector<int> out;
    // A value that is not an array counts as an empty list rather than a failure, so callers see
    // "no values" and not nullopt.
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        auto v = MatchMessage::integerOf(entry);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

// One entry that is not a number makes the whole list unusable: even a 6 standing beside it is
// then not found.
bool holds(const nlohmann::json& list, int value) {
    auto values = valuesOf(list);
    if (!values) return false;
    for (int v : *values)
        if (v == value) return true;
    return false;
}

std::string localPlayer() {
    return SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID);
}

}  // namespace

GotiScri::GotiScri() {
    action("TapGotiAction", [this] { TapGotiAction(); });
}

void GotiScri::Awake() {
    Indicator = ref("Indicator");
    animator = ref("animator");
    if (engine::GameObject* p = gameObject().findDescendant("Panel")) {
        Panel = p;
        for (const auto& child : p->children())
            if (child->button()) {
                Button.push_back(child.get());
                // The init capture gives each listener its own button, which numberSelection needs
                // to read the right label.
                child->button()->addListener([this, b = child.get()] { numberSelection(b); });
            }
    }
    InitialPositionVector = gameObject().worldPosition();
    if (auto* img = gameObject().image()) originalColor = img->color;
    screen::setShown(Indicator, false);
    screen::setShown(animator, false);
    engine::GameObject* canvas = engine().findAny("Canvas");
    listener = canvas ? canvas->controller<Listen>() : nullptr;
}

void GotiScri::OnEnable() {
    // The set is filled once per enabling; without this guard a repeated OnEnable would subscribe
    // each handler twice and one message would be handled twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(GameDelegate::onRecivedMassage.subscribe(this, &GotiScri::onRecivedMassage));
    subscriptions_.add(GameDelegate::onStopSelection.subscribe(this, &GotiScri::onStopSelection));
    subscriptions_.add(GameDelegate::onHideGotipanel.subscribe(this, &GotiScri::removeOption));
    subscriptions_.add(GameDelegate::onDisableAllGoti.subscribe(this, &GotiScri::onDisableAllGoti));
    subscriptions_.add(GameDelegate::onRemoveNumber.subscribe(this, &GotiScri::onRemoveNumber));
}

void GotiScri::OnDisable() {
    // Emptying the set is also what lets the next OnEnable get past its guard and subscribe again.
    subscriptions_.clear();
}

// CellNumber, Enable and isMoving are not part of this reset; they keep their values.
void GotiScri::updateData(const std::string& player, const std::string& username) {
    playerName = username;
    currentPosition = -1;
    if (player == "Player1" || player == "Player2" || player == "Player3" || player == "Player4") {
        initialPosition = 0;
        winingPoint = SnakeBoard::kLastCell;
    }
}

// `pos` is a goti's index, not a board cell: with POSITION 2, only the goti whose index is 2
// becomes tappable.
void GotiScri::readyGoti(int pos) {
    if (pos != index) return;
    Enable = true;
    screen::setShown(animator, true);
    playHighlight(animator, true);
}

// The order of the checks matters: TURN and the end of the match concern a goti whoever owns it,
// so they are handled before the message's player is compared with playerName.
void GotiScri::onRecivedMassage(const std::string&, const std::string& msg) {
    auto m = MatchMessage::parse(msg);
    if (!m) return;
    if (m->is(MatchTags::TURN)) {
        Enable = false;
        stopHighlight();
        if (auto* img = gameObject().image()) img->color = originalColor;
        return;
    }
    if (match::endsMatch(*m)) {
        // Nothing moves after the end: no goti stays offered.
        Enable = false;
        removeOption();
        return;
    }
    const std::string player = m->textOr(MatchTags::PLAYER);
    // The empty check keeps a goti that no seat has claimed yet from matching a message whose
    // player is empty.
    if (playerName.empty() || player != playerName) return;
    if (m->is(MatchTags::READY_GOTI)) {
        auto position = m->integer(MatchTags::POSITION);
        if (!position) return;
        readyGoti(*position);
        auto steps = m->list(MatchTags::STEPS);
        // Stored even when readyGoti passed this goti over, so gotis of the same player hold the
        // same list. Without STEPS the list becomes empty, and a tap then selects nothing.
        TurnValue = steps ? nlohmann::json(*steps) : nlohmann::json::array();
    } else if (m->is(MatchTags::GOTI_WIN)) {
        // A missing FROM_POSITION is an empty optional, which never equals index, so such a
        // message finishes no goti.
        if (m->integer(MatchTags::FROM_POSITION) == index) finish(player == localPlayer());
    }
}

// "GOTI_WIN" comes right behind the "MOVE_GOTI" whose walk reaches 100: the goti goes to its
// finish spot once that walk has ended, not from the middle of it.
void GotiScri::finish(bool local) {
    // A finished goti is not offered again: its glow goes with it.
    Enable = false;
    stopHighlight();
    // The names differ by side: the goti with index 2 goes to "Indexx2" for the local player and
    // to "Indexxs2" for the opponent.
    const std::string spot = (local ? "Indexx" : "Indexxs") + std::to_string(index);
    // The spot is looked up when the move happens, not when it is queued; if there is none, the
    // goti stays where it stands.
    auto put = [this, spot] {
        if (engine::GameObject* s = SnakeBoard::findSpot(engine(), spot))
            gameObject().setWorldPosition(s->worldPosition());
    };
    if (!isMoving) {
        put();
        return;
    }
    // `self` and `put` are passed as parameters because a coroutine copies those into its frame.
    // Captures would live in the lambda object, a temporary that is gone after this statement
    // while the routine may still be waiting.
    startRoutine([](GotiScri* self, std::function<void()> put) -> engine::Routine {
        co_await engine::WaitUntil{[self] { return !self->isMoving; }};
        put();
    }(this, put));
}

// Works from the offer down to one value. With steps [6, 1], or two values and a goti already on
// the board, the player is asked. A goti not yet entered takes the 6 from [6, 3] and the 1 from
// [1, 4] without asking, and from [3, 4] it takes nothing and merely loses its glow.
void GotiScri::TapGotiAction() {
    GameDelegate::hideButton();
    if (!Enable) return;
    GameDelegate::hideGotipanel();
    if (playerName != localPlayer()) return;
    auto values = valuesOf(TurnValue);
    if (!values) return;
    const bool entered = currentPosition != -1;
    const bool has6 = userHasSix(), has1 = userHasOne();
    if (values->size() >= 2) {
        if (entered || (has1 && has6)) {
            // Enable stays true on this path because no value has been picked yet; numberSelection
            // clears it once one is.
            GameDelegate::showButton(TurnValue, &gameObject());
        } else if (has6) {
            GameDelegate::stopAnimation();
            Enable = false;
            GameDelegate::showRemoveNumber(6);
            GameDelegate::selectNumber(6);
            select(6);
        } else if (has1) {
            GameDelegate::stopAnimation();
            GameDelegate::showRemoveNumber(1);
            GameDelegate::selectNumber(1);
            select(1);
            Enable = false;
        }
    } else if (values->size() == 1) {
        const int v = values->front();
        if (entered || v == 6 || v == 1) GameDelegate::stopAnimation();
        GameDelegate::selectNumber(v);
        select(v);
        Enable = false;
    }
    stopHighlight();
}

// The value comes from the text of the button's first child, so a label "6" selects 6. A button
// without a child, or with a label that is not a number, is ignored before any event is raised.
void GotiScri::numberSelection(engine::GameObject* button) {
    if (!button || button->children().empty()) return;
    engine::GameObject* label = button->children().front().get();
    auto v = label->text() ? MatchMessage::integerOf(label->text()->value) : std::nullopt;
    if (!v) return;
    GameDelegate::stopAnimation();
    GameDelegate::selectNumber(*v);
    select(*v);
    Enable = false;
    removeOption();
}

void GotiScri::select(int value) {
    // When the canvas has no match link the choice is dropped silently; the callers change their
    // own state either way.
    if (MatchLink* link = snakes::matchLink(engine())) link->userSelectGoti(index, value);
}

void GotiScri::stopHighlight() {
    playHighlight(animator, false);
    screen::setShown(animator, false);
}

// Only the glow goes. Enable is untouched, so a tap on the goti is still answered.
void GotiScri::onStopSelection() {
    stopHighlight();
}

// Hides what the goti shows but leaves Enable alone, so closing the panels does not withdraw the
// offer; the end of the match clears Enable separately.
void GotiScri::removeOption() {
    for (engine::GameObject* b : Button) screen::setShown(b, false);
    screen::setShown(Panel, false);
    screen::setShown(Indicator, false);
    stopHighlight();
}

void GotiScri::onDisableAllGoti() {
    Enable = false;
}

// The whole list goes, whichever number is named, so userHasSix and userHasOne answer false until
// the next list arrives.
void GotiScri::onRemoveNumber(int) {
    TurnValue = nlohmann::json::array();
}

bool GotiScri::userHasSix() const {
    return holds(TurnValue, 6);
}

bool GotiScri::userHasOne() const {
    return holds(TurnValue, 1);
}

// The sides are tested in a fixed order and the first hit wins: a goti beyond both the left and
// the top limit is LEFT. The comparisons are strict, so standing level with cell 72 is not yet
// left of it, and a cell that cannot be found just skips its test.
int GotiScri::getGotiPosition(const engine::GameObject& goti) {
    engine::Engine& e = goti.engine();
    const engine::Vec2 p = goti.worldPosition();
    // y grows downwards on the canvas: "above" is a smaller y.
    if (auto* c = SnakeBoard::findCell(e, 72); c && p.x < c->worldPosition().x) return LEFT;
    if (auto* c = SnakeBoard::findCell(e, 60); c && p.x > c->worldPosition().x) return RIGHT;
    if (auto* c = SnakeBoard::findCell(e, 53); c && p.y < c->worldPosition().y) return TOP;
    if (auto* c = SnakeBoard::findCell(e, 65); c && p.y > c->worldPosition().y) return BOTTOM;
    return CENTER;
}
