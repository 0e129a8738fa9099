/*
 * Runs the local player's seat, where a roll needs both a running turn and an announced value.
 * TurnPlayer sets isTimeOn, and activeDice sets rollAnnounced_ and unlocks the dice. TapDiceAction
 * uses up the announcement and starts the rolling faces, then stopRotation settles on the value
 * and reports the tap through the match link. diceRollDone shows the values that can be used.
 * turnStarted and matchEnded void an announcement that was not tapped.
 */
#include "snakes/PlayerScri.h"

#include "core/GameConstant.h"
#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/SeatLookup.h"
#include "match/DiceSample.h"
#include "matchlink/MatchLink.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "snakes/GotiScri.h"
#include "snakes/SnakeBoard.h"

PlayerScri::PlayerScri() {
    needs({"DiceHolder", "LudoDice", "DiceBtn", "ChatBtn", "EmojiBtn", "ChatPanel", "EmojiPanel",
           "ClosePanel"});
    action("TapDiceAction", [this] { TapDiceAction(); });
    action("startChatting", [this] { startChatting(); });
    action("SendEmoji", [this] { SendEmoji(); });
    action("HideChatPanel", [this] { HideChatPanel(); });
    action("EnableDiecesAction", [this] { EnableDiecesAction(); });
    action("DisableDiecesAction", [this] { DisableDiecesAction(); });
    action("StopAction", [this] { StopAction(); });
}

void PlayerScri::Awake() {
    BasePlay::Awake();
    DiceHolder = ref("DiceHolder");
    LudoDice = ref("LudoDice");
    DiceBtn = ref("DiceBtn");
    userPanel = ref("userPanel");
    ChatBtn = ref("ChatBtn");
    EmojiBtn = ref("EmojiBtn");
    ChatPanel = ref("ChatPanel");
    EmojiPanel = ref("EmojiPanel");
    ClosePanel = ref("ClosePanel");
    GameIdPanel = ref("GameIdPanel");
}

void PlayerScri::Start() {
    findListener();
    screen::setShown(DiceHolder, true);
    for (engine::GameObject* o : {showArrow, Highlight, TimerBg, ChatBox, ChatPanel, EmojiPanel,
                                  ClosePanel, EmojiBtn, ChatBtn, Emoji})
        screen::setShown(o, false);
    // Old listeners are dropped before the new one is added, so one tap runs the handler once even
    // if a listener was already attached. An object without a button gets one.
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
    if (GameConstant::GameType == GameConstant::Practice) {
        screen::setShown(ChatBtn, false);
        screen::setShown(GameIdPanel, false);
    } else {
        // ChatBtn was hidden with the rest above and comes back here; EmojiBtn stays hidden in
        // either kind of game.
        screen::setShown(ChatBtn, true);
    }
    color = Green;
    const std::string name = SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_NAME);
    if (!name.empty()) screen::setText(userName, ludo::uppercaseFirst(name));
    showPicture(SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_IMAGE), true);
    const std::string me = localPlayer();
    int n = 0;
    // Both fields must be right for the gotis to respond: TapGotiAction compares playerName with
    // the stored player id, and messages pick a goti by its index, here 1, 2, 3 and so on in list
    // order.
    for (GotiScri* g : goti) {
        g->playerName = me;
        g->index = ++n;
        g->gameObject().setActive(false);
    }
    color = Green;
    updateData();
    // No value is announced yet: the dice waits for this turn's "DICE_ROLL".
    DisableDiecesAction();
}

void PlayerScri::FixedUpdate() {
    if (isRotateDice) showRollingFace();
}

// A value announced for an earlier turn must not be rolled in this one, so the flag falls together
// with the buttons.
void PlayerScri::turnStarted() {
    rollAnnounced_ = false;
    DisableDiecesAction();
}

void PlayerScri::matchEnded() {
    rollAnnounced_ = false;
    DisableDiecesAction();
}

// rollAnnounced_ is left alone here, so the tap check passes whether the turn or the announcement
// came first.
void PlayerScri::TurnPlayer() {
    color = Green;
    screen::setShown(DiceHolder, true);
    isTimeOn = true;
    time = GameConstant::countTimer;
    screen::setShown(showArrow, true);
    blink(true);
}

void PlayerScri::activeDice() {
    screen::setShown(DiceHolder, true);
    rollAnnounced_ = true;
    setDiceButtons(true);
}

// The roll shows the value the server announced; one tap uses it up.
void PlayerScri::TapDiceAction() {
    if (!isTimeOn || !rollAnnounced_) return;
    // Cleared before anything else so that a second tap during the roll stops at the check above.
    // The buttons alone would not ensure this: DisableDiecesAction leaves the seat's own button as
    // it is.
    rollAnnounced_ = false;
    StopAction();
    screen::setShown(Highlight, false);
    DisableDiecesAction();
    isRotateDice = true;
    GameDelegate::showRollDice(std::to_string(dicNumber));
    if (PlayerDice)
        engine().tweens().scaleBySpeed(PlayerDice, {kRollingScale, kRollingScale}, 8,
                                       engine().time(), engine::Ease::Linear);
    startRoutine(stopRotation());
}

engine::Routine PlayerScri::stopRotation() {
    // Copied before the wait, because dicNumber may change during the roll; the face shown and the
    // value reported must be the same one.
    const int value = dicNumber;
    co_await engine::WaitSeconds{kRollSeconds};
    isRotateDice = false;
    try {
        showFinalFace(value);
    } catch (...) {
        // The roll is reported all the same.
    }
    if (MatchLink* link = snakes::matchLink(engine())) link->sendTapDone(value);
}

// The first parameter is not needed: stopRotation has the face to show from dicNumber, so only the
// list of usable values is taken from here.
void PlayerScri::diceRollDone(int, const nlohmann::json& TurnValue) {
    resetDices();
    showUsableValues(TurnValue);
}

// Hides one sample per call. If two active samples share an index, the first call hides the first
// of them, and the next call skips that inactive one and hides the other.
void PlayerScri::onNumberSelection(int index) {
    for (engine::GameObject* d : diceSample) {
        auto* sample = d->controller<DiceSample>();
        if (d->activeSelf() && sample && sample->index == index) {
            d->setActive(false);
            return;
        }
    }
}

void PlayerScri::readyGoti(int) {
    screen::setShown(showArrow, false);
    screen::setShown(Highlight, false);
}

void PlayerScri::StartClockSound() {
    GameDelegate::StartTimerSound();
}

void PlayerScri::StopAction() {
    screen::setShown(showArrow, false);
    blink(false);
}

// Reaches the seat's own button as well as the two dice buttons, unlike EnableDiecesAction and
// DisableDiecesAction.
void PlayerScri::setDiceButtons(bool on) {
    if (gameObject().button()) gameObject().button()->interactable = on;
    for (engine::GameObject* o : {LudoDice, DiceBtn})
        if (o && o->button()) o->button()->interactable = on;
}

void PlayerScri::EnableDiecesAction() {
    if (LudoDice && LudoDice->button()) LudoDice->button()->interactable = true;
}

void PlayerScri::DisableDiecesAction() {
    for (engine::GameObject* o : {LudoDice, DiceBtn})
        if (o && o->button()) o->button()->interactable = false;
}

void PlayerScri::startChatting() {
    // ClosePanel goes up together with the chat because its button is what runs HideChatPanel.
    screen::setShown(ClosePanel, true);
    screen::setShown(ChatPanel, true);
    screen::callOperation(ChatPanel, "ShowPanel");
}

void PlayerScri::SendEmoji() {
    screen::setShown(EmojiPanel, true);
    screen::setShown(ClosePanel, true);
    screen::callOperation(EmojiPanel, "ShowEmojiPanel");
}

// Closes the chat and the emoji panel alike, so one close button serves both without knowing which
// is open.
void PlayerScri::HideChatPanel() {
    for (engine::GameObject* o : {ClosePanel, ChatPanel, EmojiPanel}) screen::setShown(o, false);
}
