/*
 * Runs the local player's seat, above all the dice. A turn passes through fixed stages:
 * turnStarted locks the dice, TurnPlayer starts the clock, activeDice unlocks the dice once a
 * value is announced, and TapDiceAction reports the tap and starts the roll. The flags isTimeOn
 * and rollAnnounced_ together decide whether a tap counts. The value is not chosen here: dicNumber
 * is sent with the tap and shown when the roll ends.
 */
#include "ludo/PlayerScript.h"

#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/GotiScript.h"
#include "ludo/SeatLookup.h"
#include "match/DiceSample.h"
#include "matchlink/roomlink.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

PlayerScript::PlayerScript() {
    needs({"DiceHolder", "LudoDice", "DiceBtn", "ChatBtn", "EmojiBtn", "ChatPanel", "ClosePanel",
           "EmojiPanel"});
    action("TapDiceAction", [this] { TapDiceAction(); });
    action("startChatting", [this] { startChatting(); });
    action("SendEmoji", [this] { SendEmoji(); });
    action("HideChatPanel", [this] { HideChatPanel(); });
    action("EnableDiecesAction", [this] { EnableDiecesAction(); });
    action("DisableDiecesAction", [this] { DisableDiecesAction(); });
}

void PlayerScript::Awake() {
    BasePlayer::Awake();
    DiceHolder = ref("DiceHolder");
    LudoDice = ref("LudoDice");
    DiceBtn = ref("DiceBtn");
    ChatBtn = ref("ChatBtn");
    EmojiBtn = ref("EmojiBtn");
    ChatPanel = ref("ChatPanel");
    ClosePanel = ref("ClosePanel");
    EmojiPanel = ref("EmojiPanel");
    BoosterPanel = ref("BoosterPanel");
}

// Runs before the first frame, once every object of the screen has been created.
void PlayerScript::Start() {
    findListener();
    screen::setShown(DiceHolder, true);
    for (engine::GameObject* o :
         {showArrow, TimerBg, ChatBox, ChatPanel, EmojiPanel, ClosePanel, EmojiBtn, ChatBtn, Emoji})
        screen::setShown(o, false);
    // Gives an object its single tap handler, adding a button where there is none. Old listeners
    // are removed first, so that one tap does not run an action twice.
    auto bind = [](engine::GameObject* o, std::function<void()> fn) {
        if (!o) return;
        if (!o->button()) o->addButton();
        o->button()->removeAllListeners();
        o->button()->addListener(std::move(fn));
    };
    bind(DiceBtn, [this] { TapDiceAction(); });
    bind(ChatBtn, [this] { startChatting(); });
    bind(EmojiBtn, [this] { SendEmoji(); });
    bind(ClosePanel, [this] { HideChatPanel(); });
    // Chat and emoji stay hidden in practice games.
    if (GameConstantData::GameType != GameConstantData::Practice) {
        screen::setShown(ChatBtn, true);
        screen::setShown(EmojiBtn, true);
    }
    const std::string name = SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_NAME);
    // Without a stored name the label keeps the text it has.
    if (!name.empty()) screen::setText(userName, UppercaseFirst(name));
    showPicture(SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_IMAGE), true);
    const std::string me = localPlayer();
    int n = 0;
    for (GotiScript* g : goti) {
        g->playerName = me;
        // Numbered from 1, as in the opponents' seats; this index is what a goti sends with its
        // choice.
        g->index = ++n;
    }
    color = Red;
    updateData();
    // No value is announced yet: the dice waits for this turn's "DICE_ROLL".
    DisableDiecesAction();
}

void PlayerScript::FixedUpdate() {
    if (isRotateDice) showRollingFace();
}

void PlayerScript::turnStarted() {
    // An announcement left unused in the last turn must not allow a roll in this one.
    rollAnnounced_ = false;
    DisableDiecesAction();
}

void PlayerScript::matchEnded() {
    rollAnnounced_ = false;
    DisableDiecesAction();
}

// Starts the clock and shows the arrow but leaves the dice locked; only activeDice opens it.
void PlayerScript::TurnPlayer() {
    color = Red;
    screen::setShown(DiceHolder, true);
    isTimeOn = true;
    time = GameConstantData::countTimer;
    screen::setShown(showArrow, true);
    if (roomlink* link = ludo::ludoLink(engine())) link->recievedTurn();
}

void PlayerScript::activeDice() {
    screen::setShown(DiceHolder, true);
    // The one place where the flag is set; without it TapDiceAction refuses every tap, even if a
    // button is enabled.
    rollAnnounced_ = true;
    setDiceButtons(true);
}

void PlayerScript::TapDiceAction() {
    if (!isTimeOn || !rollAnnounced_) return;
    // Cleared before anything is sent, so a quick second tap ends at the test above and one
    // announcement gives one roll.
    rollAnnounced_ = false;
    // Without a room link the tap is not reported, but the roll still plays.
    if (roomlink* link = ludo::ludoLink(engine())) link->sendTapDone(dicNumber);
    isRotateDice = true;
    GameDelegate::showRollDice(std::to_string(dicNumber));
    screen::setShown(showArrow, false);
    startRoutine(stopRotation());
    if (PlayerDice)
        engine().tweens().scaleBySpeed(PlayerDice, {kRollingScale, kRollingScale}, 8,
                                       engine().time(), engine::Ease::Linear);
    DisableDiecesAction();
}

engine::Routine PlayerScript::stopRotation() {
    co_await engine::WaitSeconds{kRollSeconds};
    isRotateDice = false;
    // Reads dicNumber after the wait, so the face shown is the value held at that moment, not the
    // one at the tap.
    showFinalFace(dicNumber);
}

// The value passed in is not used: the face comes from dicNumber, the number that went out with
// the tap. There is no wait either, since the roll was started by the tap itself.
void PlayerScript::diceRollDone(int, const nlohmann::json& TurnValue) {
    resetDices();
    screen::setShown(showArrow, false);
    showFinalFace(dicNumber);
    showUsableValues(TurnValue);
}

void PlayerScript::onNumberSelection(int index) {
    for (engine::GameObject* d : diceSample) {
        auto* sample = d->controller<DiceSample>();
        if (d->activeSelf() && sample && sample->index == index) {
            d->setActive(false);
            // Stops at the first match: if two visible samples carry the same index, as with a
            // value rolled twice, one call hides just one of them.
            return;
        }
    }
}

void PlayerScript::readyGoti(int) {
    screen::setShown(showArrow, false);
}

void PlayerScript::StartClockSound() {
    GameDelegate::StartTimerSound();
}

void PlayerScript::setDiceButtons(bool on) {
    if (gameObject().button()) gameObject().button()->interactable = on;
    for (engine::GameObject* o : {LudoDice, DiceBtn})
        if (o && o->button()) o->button()->interactable = on;
}

// Affects the button alone; a tap still needs a running clock and an announced value.
void PlayerScript::EnableDiecesAction() {
    if (LudoDice && LudoDice->button()) LudoDice->button()->interactable = true;
}

void PlayerScript::DisableDiecesAction() {
    for (engine::GameObject* o : {LudoDice, DiceBtn})
        if (o && o->button()) o->button()->interactable = false;
}

void PlayerScript::startChatting() {
    // ClosePanel is shown along with the panel because its button is bound to HideChatPanel, the
    // way back out.
    screen::setShown(ClosePanel, true);
    screen::setShown(ChatPanel, true);
    screen::callOperation(ChatPanel, "ShowPanel");
}

void PlayerScript::SendEmoji() {
    screen::setShown(EmojiPanel, true);
    screen::setShown(ClosePanel, true);
    screen::callOperation(EmojiPanel, "ShowEmojiPanel");
}

void PlayerScript::HideChatPanel() {
    // Chat and emoji share one close button, so both panels are hidden whichever was open.
    for (engine::GameObject* o : {ClosePanel, ChatPanel, EmojiPanel}) screen::setShown(o, false);
}

std::string PlayerScript::UppercaseFirst(const std::string& s) {
    return ludo::uppercaseFirst(s);
}
