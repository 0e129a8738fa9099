/*
 * Runs one player's seat at the Ludo table. Match messages arrive in onRecivedMassage, are parsed
 * and go to handle, which drives the turn clock, dice, goti moves, fee, chat and emoji. Most tags
 * act only when they name this seat's Player_ID, but a new turn and the end of the match reach
 * every seat, so that a seat losing its turn stops its clock too. Awake has to collect the scene
 * objects first; OnEnable then subscribes and OnDisable unsubscribes, so a hidden seat gets no
 * messages.
 */
#include "ludo/BasePlayer.h"

#include <algorithm>
#include <cmath>

#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/PictureDownload.h"
#include "ludo/GotiScript.h"
#include "ludo/SeatLookup.h"
#include "ludo/SeatPrize.h"
#include "match/EmojiScript.h"
#include "match/SeatKit.h"
#include "matchlink/Listener.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

// A number field the handler cannot do without; a missing or bad one ends the handling.
struct BadField {};
// The exception leaves handle at once and is caught in onRecivedMassage, so callers can use the
// result without checking it.
int need(std::optional<int> v) {
    if (!v) throw BadField{};
    return *v;
}

}  // namespace

BasePlayer::BasePlayer() {
    time = GameConstantData::countTimer;
    // These are the names Awake fetches with ref(), so the two lists have to be changed together.
    needs({"userName", "Image", "PlayerDice", "TimerBg", "TimerText", "showArrow", "ChatBox",
           "ChatMsg", "Emoji", "investAmount", "earnAmount"});
}

BasePlayer::~BasePlayer() = default;

void BasePlayer::Awake() {
    userName = ref("userName");
    Image = ref("Image");
    PlayerDice = ref("PlayerDice");
    TimerBg = ref("TimerBg");
    TimerText = ref("TimerText");
    showArrow = ref("showArrow");
    ChatBox = ref("ChatBox");
    ChatMsg = ref("ChatMsg");
    Emoji = ref("Emoji");
    investAmount = ref("investAmount");
    earnAmount = ref("earnAmount");
    // Emptied first so that a repeated Awake does not list the same goti twice. Objects without a
    // GotiScript are left out, so a position in this list need not match a goti's index;
    // gotiByIndex is there for that.
    goti.clear();
    for (engine::GameObject* o : ludo::refList(*this, "goti", {"Goti1", "Goti2", "Goti3", "Goti4"}))
        if (auto* g = o->controller<GotiScript>()) goti.push_back(g);
    diceSample = ludo::refList(*this, "diceSample", {"DiceSample1", "DiceSample2", "DiceSample3"});
    TurnMissCounter =
        ludo::refList(*this, "TurnMissCounter", {"TurnMiss1", "TurnMiss2", "TurnMiss3"});
    if (field("PlayerIndex").is_string()) PlayerIndex = field("PlayerIndex").get<std::string>();
}

void BasePlayer::OnEnable() {
    subscribe();
    updatemissCounter(0);
}

void BasePlayer::OnDisable() {
    subscriptions_.clear();
    // Hiding stops the walks; a goti must not stay marked as walking for ever.
    for (GotiScript* g : goti) g->isMoving = false;
}

void BasePlayer::OnDestroy() {
    subscriptions_.clear();
}

void BasePlayer::subscribe() {
    // A second subscription would handle every message twice, for example moving a goti two times.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(
        GameDelegate::onRecivedMassage.subscribe(this, &BasePlayer::onRecivedMassage));
    subscriptions_.add(
        GameDelegate::onNumberSelection.subscribe(this, &BasePlayer::onNumberSelection));
    subscriptions_.add(GameDelegate::onPlayerSyncronized.subscribe(this, &BasePlayer::syncronized));
}

void BasePlayer::syncronized(const std::string&, const std::array<int, 3>&) {}

std::string BasePlayer::localPlayer() {
    return SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID);
}

// The listener is null when there is no Canvas or it carries no Listener, so users of it must
// check.
void BasePlayer::findListener() {
    engine::GameObject* canvas = engine().findAny("Canvas");
    listener = canvas ? canvas->controller<Listener>() : nullptr;
}

// --- match messages ---

void BasePlayer::onRecivedMassage(const std::string&, const std::string& msg) {
    try {
        auto m = MatchMessage::parse(msg);
        if (m) handle(*m);
    } catch (...) {
        // A bad message ends its own handling; what was done stays.
    }
}

void BasePlayer::handle(const MatchMessage& m) {
    using namespace MatchTags;
    const std::string player = m.textOr(PLAYER);
    // A seat without a player has an empty id; without the first test it would match a message
    // whose player field is empty too.
    const bool mine = !Player_ID.empty() && player == Player_ID;
    if (m.is(TURN)) {
        onTurn(player);
    } else if (m.is(DICE_ROLL)) {
        if (!mine) return;
        dicNumber = need(m.integer(VALUE));
        activeDice();
    } else if (m.is(DICE_ROLL_DONE_COMPLETE)) {
        if (!mine) return;
        dicNumber = need(m.integer(VALUE));
        // A message without steps still passes an array, just an empty one, so diceRollDone does
        // not have to deal with null.
        auto steps = m.list(STEPS);
        diceRollDone(dicNumber, steps ? nlohmann::json(*steps) : nlohmann::json::array());
    } else if (m.is(READY_GOTI)) {
        if (mine) readyGoti(need(m.integer(POSITION)));
    } else if (m.is(MOVE_GOTI)) {
        if (!mine) return;
        // All three numbers are read before anything moves, so a message lacking one of them
        // leaves the goti where it is. The order of the arguments to moveGoti differs from the
        // order of reading.
        const int to = need(m.integer(TO_POSITION));
        const int last = need(m.integer(LAST_POSITION));
        const int from = need(m.integer(FROM_POSITION));
        moveGoti(last, to, from);
        // The value -1 marks a special move: as the last position it raises openGoti, as the
        // target it starts the cut sound. A move from 5 to 9 raises neither.
        if (last == -1) GameDelegate::openGoti();
        if (to == -1) GameDelegate::StartCutGotiSound();
    } else if (m.is(RESET_GOTI)) {
        if (mine) resetGoti(need(m.integer(TO_POSITION)), need(m.integer(INDEX)));
    } else if (m.is(FEE_SUBMIT)) {
        if (mine) onFeeSubmit();
    } else if (match::endsMatch(m)) {
        // The match is over: no turn runs under the result.
        stopClock();
        screen::setShown(showArrow, false);
        matchEnded();
    } else if (m.is(CHATTING_START) || m.is(EMOJI)) {
        // For chat and emoji the sender's id is taken from PLAYER_NAME, not from PLAYER. Every
        // seat but the sender's hides its own bubble, so a new message also clears an older one
        // elsewhere.
        const bool sender = !Player_ID.empty() && m.textOr(PLAYER_NAME) == Player_ID;
        if (m.is(CHATTING_START))
            sender ? ShowChatBox(m.textOr(CHAT_MSG)) : Hide();
        else
            sender ? ShowEmoji(m.textOr(EMOJI_NUMBER)) : hideEmoji();
    }
}

// --- turn and clock ---

void BasePlayer::onTurn(const std::string& player) {
    // Counts every turn, whoever has it. OnApplicationFocus hands it over with the tick count, so
    // that time spent away can be tied to the turn in which it began.
    ++turnSerial_;
    isTimeOn = false;
    time = 0;
    // A new turn has no dice value yet: a tap before its "DICE_ROLL" must not report the
    // previous turn's value.
    dicNumber = 0;
    turnStarted();
    GameDelegate::showPlayerTurn(player);
    screen::setShown(TimerBg, false);
    screen::setText(TimerText, "");
    // The old repeat has to be cancelled before its id is overwritten, or it would go on ticking
    // beside the new one and the clock would run double.
    if (timerId_) cancelInvoke(timerId_);
    timerId_ = 0;
    lossSecond = 0;
    TotalTime = kTurnSeconds;
    ticks_ = 0;
    if (!Player_ID.empty() && player == Player_ID) {
        TurnPlayer();
        isTimeOn = true;
        // The first tick comes at once and the repeat starts a second later, so ticks_ is 1 at the
        // start of the turn and 6 after five seconds.
        StartTimer();
        timerId_ = invokeRepeating(1, 1, [this] { StartTimer(); });
    } else {
        resetDices();
    }
}

// An id of zero means that no timer runs, so stopping an already stopped clock does no harm.
void BasePlayer::stopClock() {
    if (timerId_) cancelInvoke(timerId_);
    timerId_ = 0;
    isTimeOn = false;
    match::hideClock(TimerBg, TimerText);
}

void BasePlayer::StartTimer() {
    ++ticks_;
    // The sound needs both a true result from clockTick and this flag set by it, so it must start
    // as false on every tick.
    bool lastSeconds = false;
    if (match::clockTick(TotalTime, lossSecond, TimerBg, TimerText, lastSeconds) && lastSeconds)
        StartClockSound();
}

void BasePlayer::OnApplicationFocus(bool focused) {
    if (!focused) {
        // Ticks may stop while the app is in the background, so the moment, tick count and turn
        // are kept here. A monotonic clock is used because a change of the device's time must not
        // alter the measured absence.
        away_.lost(ludo::monotonicSeconds(), ticks_, turnSerial_);
        PosTime = away_.since();
        return;
    }
    // Without a result the turn's lossSecond stays as it was; with one, the next tick works with
    // the new loss.
    if (auto loss = away_.back(ludo::monotonicSeconds(), ticks_, turnSerial_, TotalTime)) {
        lossSecond = *loss;
        PosTime = away_.since();
    }
}

// --- missed turns ---

void BasePlayer::MissTurn(const std::string& ServerPlayerId, int miss) {
    if (ServerPlayerId == Player_ID) updatemissCounter(miss);
}

void BasePlayer::updatemissCounter(int miss) {
    match::colourMissMarks(TurnMissCounter, miss);
}

// --- seat refresh ---

void BasePlayer::updateData() {
    showGoti();
    try {
        // An empty index gives no boxes instead of a search for an empty tag. If the search
        // throws, the earlier boxes are kept and the goti below are still refreshed.
        boxes = PlayerIndex.empty() ? std::vector<engine::GameObject*>{}
                                    : engine().findAllWithTag(PlayerIndex);
    } catch (...) {
    }
    for (GotiScript* g : goti) {
        // The colour is set first so that the goti's own update already finds the new one.
        g->gotiColor = color;
        g->updateData(PlayerIndex);
    }
}

void BasePlayer::showGoti() {
    for (GotiScript* g : goti) g->gameObject().setActive(true);
}

void BasePlayer::resetDices() {
    for (engine::GameObject* d : diceSample) d->setActive(false);
}

// Compares the index each goti carries, not its place in the list, and gives null when none
// matches.
GotiScript* BasePlayer::gotiByIndex(int index) const {
    for (GotiScript* g : goti)
        if (g->index == index) return g;
    return nullptr;
}

// --- dice faces ---

void BasePlayer::showRollingFace() {
    match::showRollingFace(PlayerDice, kRollingScale);
}

void BasePlayer::showFinalFace(int value) {
    match::showFinalFace(engine(), PlayerDice, value);
}

void BasePlayer::showUsableValues(const nlohmann::json& TurnValue) {
    match::showUsableValues(diceSample, TurnValue);
}

// --- pictures ---

void BasePlayer::showPicture(const std::string& value, bool keepOnFailure) {
    match::showPicture(engine(), Image, value, keepOnFailure, downloads_);
}

// --- fee, chat and emoji ---

void BasePlayer::onFeeSubmit() {
    flyCoin();
    screen::setText(investAmount, "Invest Amount  : " + std::to_string(GameConstantData::entryFee));
    screen::setText(earnAmount, "Earn Amount : " + ludo::seatPrizeText());
}

// Sends a copy of the coin picture from its place to this seat's invest label; the original stays
// put. Without the coin or the label nothing is shown, and onFeeSubmit still writes the amounts.
void BasePlayer::flyCoin() {
    engine::GameObject* coin = engine().findAny("CoinImage");
    if (!coin || !investAmount) return;
    engine::GameObject* copy = engine().createObject("CoinImage", &gameObject());
    copy->transform.size = coin->transform.size;
    copy->transform.scale = {1, 1};
    engine::Image& picture = copy->addImage();
    if (coin->image()) picture = *coin->image();
    // The copy must not catch taps meant for what lies under its path.
    picture.raycast = false;
    copy->setWorldPosition(coin->worldPosition());
    // Read only after the world position is set, because the tween needs the start in the seat's
    // own units.
    const engine::Vec2 start = copy->transform.position;
    const engine::Vec2 scale = gameObject().worldScale();
    const engine::Vec2 delta = investAmount->worldPosition() - coin->worldPosition();
    // The distance is in world units and the copy hangs under the seat, so it is divided by the
    // seat's scale: 100 world units at scale 2 are a move of 50. A scale of zero would divide by
    // zero, so that axis does not move.
    const engine::Vec2 to{start.x + (scale.x != 0 ? delta.x / scale.x : 0),
                          start.y + (scale.y != 0 ? delta.y / scale.y : 0)};
    engine().tweens().move(copy, to, 0.5, engine().time());
    // The flight takes half a second, so the coin rests on the label for one more second before it
    // is removed.
    invoke(1.5, [copy] { copy->destroy(); });
}

void BasePlayer::ShowChatBox(const std::string& msg) {
    screen::setShown(ChatBox, true);
    screen::setText(ChatMsg, msg);
    invoke(3, [this] { Hide(); });
}

void BasePlayer::Hide() {
    screen::setShown(ChatBox, false);
    screen::setText(ChatMsg, "");
}

void BasePlayer::ShowEmoji(const std::string& Emoji_number) {
    if (!Emoji) return;
    // The name comes from another player: only a picture we ship may be shown.
    if (!EmojiScript::knownEmoji(Emoji_number) ||
        !ludo::knownSpriteName(engine(), "Emoji", Emoji_number)) {
        // The name is cut to 32 characters so that a very long one cannot flood the log. The old
        // emoji is then hidden, so it does not pass for the refused one.
        engine().log().write("Unknown emoji " + Emoji_number.substr(0, 32));
        hideEmoji();
        return;
    }
    // The object may have no picture yet, so one is added before the sprite is set, and the object
    // is shown only after that.
    if (!Emoji->image()) Emoji->addImage();
    Emoji->image()->sprite = "Emoji/" + Emoji_number;
    Emoji->setActive(true);
    invoke(3, [this] { hideEmoji(); });
}

void BasePlayer::hideEmoji() {
    screen::setShown(Emoji, false);
}
