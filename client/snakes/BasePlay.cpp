/*
 * Runs one player's seat on the snakes board: its turn clock, dice, goti, chat bubble, emoji and
 * fee texts. Awake() looks up the scene objects and OnEnable() subscribes to the game's delegates;
 * from then on each match message goes through onRecivedMassage() to handle(), which mostly acts
 * only when the message names this seat's Player_ID. A turn message resets the turn's state in
 * onTurn() and, for the seat whose turn it is, starts the repeating StartTimer(). OnDisable() ends
 * the subscriptions and any running moves.
 */
#include "snakes/BasePlay.h"

#include <algorithm>
#include <cmath>

#include "core/GameConstant.h"
#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/PictureDownload.h"
#include "ludo/SeatLookup.h"
#include "ludo/SeatPrize.h"
#include "match/EmojiScript.h"
#include "match/SeatKit.h"
#include "matchlink/Listen.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "snakes/GotiScri.h"
#include "snakes/SnakeBoard.h"

namespace {

struct SeatColour {
    engine::Color box;
    const char* goti;
};
// Green shares the default branch, so a value outside the four still gives a usable colour and
// sprite.
SeatColour colourOf(LudoColor c) {
    switch (c) {
        case Red:
            return {{204, 50, 50, 255}, "images/t1"};
        case Yellow:
            return {{255, 194, 14, 255}, "images/t4"};
        case Blue:
            return {{0, 125, 198, 255}, "images/t3"};
        case Green:
        default:
            return {{0, 166, 81, 255}, "images/t2"};
    }
}

// A number field the handler cannot do without; a missing or bad one ends the handling.
struct BadField {};
// The exception is caught in onRecivedMassage(), so the rest of the message is skipped for this
// seat, while anything handle() did before the throw stays done.
int need(std::optional<int> v) {
    if (!v) throw BadField{};
    return *v;
}

}  // namespace

BasePlay::BasePlay() {
    time = GameConstant::countTimer;
    needs({"joiningAmount", "winningAmount", "userName", "Image", "PlayerDice", "TimerBg",
           "TimerText", "showArrow", "Highlight", "ChatBox", "ChatMsg", "Emoji"});
}

BasePlay::~BasePlay() = default;

void BasePlay::Awake() {
    joiningAmount = ref("joiningAmount");
    winningAmount = ref("winningAmount");
    userName = ref("userName");
    Image = ref("Image");
    PlayerDice = ref("PlayerDice");
    TimerBg = ref("TimerBg");
    boosterbtn = ref("boosterbtn");
    TimerText = ref("TimerText");
    showArrow = ref("showArrow");
    Highlight = ref("Highlight");
    ChatBox = ref("ChatBox");
    ChatMsg = ref("ChatMsg");
    Emoji = ref("Emoji");
    goti.clear();
    // Objects without a GotiScri are left out, so goti can be shorter than the list of objects.
    for (engine::GameObject* o : ludo::refList(*this, "goti", {"Goti1"}))
        if (auto* g = o->controller<GotiScri>()) goti.push_back(g);
    movers_.clear();
    // movers_ runs parallel to goti: entry i belongs to goti i. OnDisable() indexes both with the
    // same number, so their lengths must stay equal.
    for (size_t i = 0; i < goti.size(); ++i) movers_.push_back(std::make_unique<Mover>());
    diceSample = ludo::refList(*this, "diceSample", {"DiceSample1", "DiceSample2", "DiceSample3"});
    TurnMissCounter =
        ludo::refList(*this, "TurnMissCounter", {"TurnMiss1", "TurnMiss2", "TurnMiss3"});
    // If the field is not a string, PlayerIndex keeps the value it had.
    if (field("PlayerIndex").is_string()) PlayerIndex = field("PlayerIndex").get<std::string>();
}

void BasePlay::OnEnable() {
    subscribe();
    updatemissCounter(0);
}

void BasePlay::OnDisable() {
    subscriptions_.clear();
    // Hiding ends the seat's routines: no goti may stay marked as moving.
    for (size_t i = 0; i < goti.size(); ++i) {
        Mover& mv = *movers_[i];
        ++mv.generation;
        mv.legs.clear();
        mv.running = false;
        goti[i]->isMoving = false;
    }
}

void BasePlay::OnDestroy() {
    subscriptions_.clear();
}

void BasePlay::subscribe() {
    // Subscribing twice would make the seat handle each message twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(GameDelegate::onRecivedMassage.subscribe(this, &BasePlay::onRecivedMassage));
    subscriptions_.add(
        GameDelegate::onNumberSelection.subscribe(this, &BasePlay::onNumberSelection));
}

std::string BasePlay::localPlayer() {
    return SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID);
}

// listen ends up null when there is no canvas or the canvas has no Listen, so it must be checked
// before use.
void BasePlay::findListener() {
    engine::GameObject* canvas = engine().findAny("Canvas");
    listen = canvas ? canvas->controller<Listen>() : nullptr;
}

// --- match messages ---

void BasePlay::onRecivedMassage(const std::string&, const std::string& msg) {
    try {
        if (auto m = MatchMessage::parse(msg)) handle(*m);
    } catch (...) {
        // A message this seat cannot read is dropped for this seat.
    }
}

void BasePlay::handle(const MatchMessage& m) {
    using namespace MatchTags;
    const std::string player = m.textOr(PLAYER);
    // A seat without a player has an empty Player_ID. Without the first check, a message with an
    // empty player name would match it.
    const bool mine = !Player_ID.empty() && player == Player_ID;
    if (m.is(TURN)) {
        onTurn(player);
    } else if (m.is(DICE_ROLL)) {
        if (!mine) return;
        dicNumber = need(m.integer(VALUE));
        activeDice();
    } else if (m.is(DICE_ROLL_DONE_COMPLETE)) {
        if (!mine) return;
        auto steps = m.list(STEPS);
        diceRollDone(need(m.integer(VALUE)),
                     steps ? nlohmann::json(*steps) : nlohmann::json::array());
    } else if (m.is(READY_GOTI)) {
        if (mine) readyGoti(need(m.integer(POSITION)));
    } else if (m.is(MOVE_GOTI)) {
        if (!mine) return;
        // All three numbers are read before anything moves, so a message lacking one of them
        // leaves the goti where it is.
        const int last = need(m.integer(LAST_POSITION));
        const int next = need(m.integer(TO_POSITION));
        const int number = need(m.integer(FROM_POSITION));
        // A goti that starts from the last cell is already home, so the message is ignored and
        // plays no sound either.
        if (last == SnakeBoard::kLastCell) return;
        moveGoti(last, next, number, m.boolean("jump").value_or(false));
        if (next == -1) GameDelegate::StartCutGotiSound();
    } else if (m.is(RESET_GOTI)) {
        // A comeback: the positions of every goti as the server has them.
        if (!mine) return;
        if (GotiScri* g = gotiByIndex(need(m.integer(INDEX))))
            placeAt(*g, need(m.integer(TO_POSITION)));
    } else if (m.is(FEE_SUBMIT)) {
        if (mine) onFeeSubmit();
    } else if (match::endsMatch(m)) {
        stopPlay();  // the match is over: no turn runs under the result or the draw
    } else if (m.is(BOOSTER_WALLET)) {
        // Compared with the id stored for the local player, not with the Player_ID of this seat.
        if (player != localPlayer()) return;
        screen::setShown(boosterbtn, need(m.integer(VALUE)) > 0);
    } else if (m.is(CHATTING_START) || m.is(EMOJI)) {
        // These messages name the sender under PLAYER_NAME instead of PLAYER. Seats that are not
        // the sender hide their own bubble or emoji, so the newest one stands alone.
        const bool sender = !Player_ID.empty() && m.textOr(PLAYER_NAME) == Player_ID;
        if (m.is(CHATTING_START))
            sender ? ShowChatBox(m.textOr(CHAT_MSG)) : Hide();
        else
            sender ? ShowEmoji(m.textOr(EMOJI_NUMBER)) : hideEmoji();
    }
}

// --- turn and clock ---

void BasePlay::onTurn(const std::string& player) {
    ++turnSerial_;
    isTimeOn = false;
    time = 0;
    // A new turn has no dice value yet: a tap before its "DICE_ROLL" must not report the
    // previous turn's value.
    dicNumber = 0;
    // The highlight blinks for the seat whose turn it is only.
    blink(false);
    // Stopping the blink only ends its timer and may leave the highlight lit, so it is hidden here
    // as well.
    screen::setShown(Highlight, false);
    turnStarted();
    // The old repeating tick has to be cancelled before a new one starts below. With two running,
    // the clock would count twice as fast.
    stopClock();
    lossSecond = 0;
    TotalTime = kTurnSeconds;
    ticks_ = 0;
    GameDelegate::showPlayerTurn(player);
    if (!Player_ID.empty() && player == Player_ID) {
        TurnPlayer();
        isTimeOn = true;
        // The first tick runs at once and the repeating one starts a second later, so ticks_ is
        // already 1 when the turn begins and 2 after one second.
        StartTimer();
        timerId_ = invokeRepeating(1, 1, [this] { StartTimer(); });
    } else {
        resetDices();
    }
}

void BasePlay::stopClock() {
    // An id of 0 means that no timer runs, so stopping a stopped clock cancels nothing.
    if (timerId_) cancelInvoke(timerId_);
    timerId_ = 0;
    match::hideClock(TimerBg, TimerText);
}

void BasePlay::stopPlay() {
    stopClock();
    isTimeOn = false;
    blink(false);
    screen::setShown(Highlight, false);
    screen::setShown(showArrow, false);
    matchEnded();
}

void BasePlay::StartTimer() {
    ++ticks_;
    bool lastSeconds = false;
    // The sound needs both: clockTick() must return true and must have set lastSeconds.
    if (match::clockTick(TotalTime, lossSecond, TimerBg, TimerText, lastSeconds) && lastSeconds)
        StartClockSound();
}

// Time away is taken off the running clock at its next tick, in whole seconds on a clock that
// never goes back, less the ticks that still ran meanwhile and never more than is left.
void BasePlay::OnApplicationFocus(bool focused) {
    if (!focused) {
        // Notes the moment, the tick count and the turn. The same three go to back() on return, so
        // the absence can be set against the ticks that ran and the turn it began in.
        away_.lost(ludo::monotonicSeconds(), ticks_, turnSerial_);
        PosTime = away_.since();
        return;
    }
    // back() may give nothing; lossSecond and PosTime then keep their values.
    if (auto loss = away_.back(ludo::monotonicSeconds(), ticks_, turnSerial_, TotalTime)) {
        lossSecond = *loss;
        PosTime = away_.since();
    }
}

void BasePlay::blink(bool on) {
    // The running timer is cancelled even when blinking is switched on again, so there is never
    // more than one toggling the highlight.
    if (blinkId_) cancelInvoke(blinkId_);
    blinkId_ = 0;
    if (!on) return;
    // Toggles every 0.2 seconds, which makes a full on and off cycle 0.4 seconds long.
    blinkId_ = invokeRepeating(0, 0.2, [this] {
        if (Highlight) Highlight->setActive(!Highlight->activeSelf());
    });
}

// --- missed turns ---

void BasePlay::MissTurn(const std::string& ServerPlayerId, int miss) {
    if (ServerPlayerId == Player_ID) updatemissCounter(miss);
}

void BasePlay::updatemissCounter(int miss) {
    match::colourMissMarks(TurnMissCounter, miss);
}

// --- seat refresh ---

void BasePlay::updateData() {
    // Spreads the seat's color, PlayerIndex and Player_ID to its goti and boxes, so it has to run
    // again after any of them changes.
    showGoti();
    colourBoxes();
    const SeatColour c = colourOf(color);
    for (GotiScri* g : goti) {
        if (auto* img = g->gameObject().image()) img->sprite = c.goti;
        g->gotiColor = color;
        g->updateData(PlayerIndex, Player_ID);
    }
}

void BasePlay::colourBoxes() {
    boxes.clear();
    // The tag searched for is the PlayerIndex itself. Without one, boxes stays empty.
    if (PlayerIndex.empty()) return;
    // A failed search only leaves the boxes uncoloured. If the exception got out, updateData()
    // would stop before it reached the goti.
    try {
        boxes = engine().findAllWithTag(PlayerIndex);
    } catch (...) {
        return;
    }
    const SeatColour c = colourOf(color);
    for (engine::GameObject* b : boxes)
        if (b->image()) b->image()->color = c.box;
}

void BasePlay::showGoti() {
    for (GotiScri* g : goti) g->gameObject().setActive(true);
}

void BasePlay::resetDices() {
    for (engine::GameObject* d : diceSample) d->setActive(false);
}

GotiScri* BasePlay::gotiByIndex(int index) const {
    // Matches the goti's own index, not its place in the list, and gives null when none has it, so
    // callers must check.
    for (GotiScri* g : goti)
        if (g->index == index) return g;
    return nullptr;
}

bool BasePlay::moving() const {
    for (GotiScri* g : goti)
        if (g->isMoving) return true;
    return false;
}

// --- dice faces ---

void BasePlay::showRollingFace() {
    match::showRollingFace(PlayerDice, kRollingScale);
}

void BasePlay::showFinalFace(int value) {
    match::showFinalFace(engine(), PlayerDice, value);
}

void BasePlay::showUsableValues(const nlohmann::json& TurnValue) {
    match::showUsableValues(diceSample, TurnValue);
}

// --- pictures ---

void BasePlay::showPicture(const std::string& value, bool keepOnFailure) {
    match::showPicture(engine(), Image, value, keepOnFailure, downloads_);
}

// --- fee, chat and emoji ---

void BasePlay::onFeeSubmit() {
    flyCoin();
    const int fee = GameConstant::entryFee;
    screen::setText(joiningAmount, "Joining Amount: " + std::to_string(fee));
    // What the server pays the winner of the two seats: the pot less its commission.
    screen::setText(winningAmount, "Winning Amount : " + std::to_string(ludo::seatPrize(fee, 2)));
}

// A copy of the coin leaves the seat for the middle of the table.
void BasePlay::flyCoin() {
    engine::GameObject* coin = engine().findAny("CoinImage");
    engine::GameObject* canvas = engine().findAny("Canvas");
    // The coin is only decoration: if either object is missing, the flight is skipped and
    // onFeeSubmit() still sets its texts.
    if (!coin || !canvas) return;
    // The copy is a child of this seat, so position {0, 0} starts it there. For the same reason
    // the canvas position has to be converted by localFor() before the move.
    engine::GameObject* copy = engine().createObject("CoinImage", &gameObject());
    copy->transform.size = coin->transform.size;
    copy->transform.scale = {1, 1};
    engine::Image& picture = copy->addImage();
    if (coin->image()) picture = *coin->image();
    // The coin passes over the table and must not catch taps meant for what lies under it.
    picture.raycast = false;
    copy->transform.position = {0, 0};
    engine().tweens().move(copy, snakes::localFor(*copy, canvas->worldPosition()), 1.0,
                           engine().time());
    // The move takes 1.0 second, so the coin rests at its target for half a second before it is
    // removed.
    invoke(1.5, [copy] { copy->destroy(); });
}

void BasePlay::ShowChatBox(const std::string& msg) {
    screen::setShown(ChatBox, true);
    screen::setText(ChatMsg, msg);
    invoke(3, [this] { Hide(); });
}

void BasePlay::Hide() {
    screen::setShown(ChatBox, false);
    screen::setText(ChatMsg, "");
}

void BasePlay::ShowEmoji(const std::string& Emoji_number) {
    if (!Emoji) return;
    // The name comes from another player: only a picture we ship may be shown.
    if (!EmojiScript::knownEmoji(Emoji_number) ||
        !ludo::knownSpriteName(engine(), "Emoji", Emoji_number)) {
        // A refused name also takes down an emoji that is still showing, so the old picture does
        // not pass for the new one.
        hideEmoji();
        return;
    }
    // The object may come without an image; one is added on first use and reused afterwards.
    if (!Emoji->image()) Emoji->addImage();
    Emoji->image()->sprite = "Emoji/" + Emoji_number;
    Emoji->setActive(true);
    invoke(3, [this] { hideEmoji(); });
}

void BasePlay::hideEmoji() {
    screen::setShown(Emoji, false);
}
