/*
 * Plays the opponent's turn as it is announced. TurnPlayer opens it by setting isTimeOn,
 * diceRollDone starts the rolling faces and stopRotation ends them on the announced value.
 * isRotateDice links the two, as FixedUpdate draws rolling faces for as long as it is set.
 * TurnPlayer has to come first, because a roll that arrives while isTimeOn is false is not shown.
 */
#include "snakes/OpponentPlay.h"

#include "core/GameConstant.h"
#include "core/GameDelegate.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "snakes/GotiScri.h"

OpponentPlay::OpponentPlay() {
    needs({"DiceHolder"});
    action("TapDiceAction", [this] { TapDiceAction(); });
}

void OpponentPlay::Awake() {
    BasePlay::Awake();
    DiceHolder = ref("DiceHolder");
}

// The seat is hidden until the match controller seats a player in it; by its first frame
// its fields are filled.
void OpponentPlay::Start() {
    findListener();
    screen::setShown(DiceHolder, true);
    for (engine::GameObject* o : {TimerBg, Highlight, ChatBox, Emoji}) screen::setShown(o, false);
    int n = 0;
    // Numbered from 1 in list order; GotiScri compares this number with the one in "READY_GOTI"
    // and "GOTI_WIN".
    for (GotiScri* g : goti) {
        g->playerName = Player_ID;
        g->index = ++n;
    }
    color = Blue;
    updateData();
    PlayerImage(PlayerImageUrl);
}

void OpponentPlay::FixedUpdate() {
    if (isRotateDice) showRollingFace();
}

void OpponentPlay::PlayerImage(const std::string& url) {
    showPicture(url, false);
}

void OpponentPlay::TapDiceAction() {
    screen::setShown(Highlight, false);
}

void OpponentPlay::readyGoti(int) {
    screen::setShown(Highlight, false);
}

void OpponentPlay::activeDice() {
    screen::setShown(DiceHolder, true);
}

void OpponentPlay::TurnPlayer() {
    color = Blue;
    screen::setShown(DiceHolder, true);
    isTimeOn = true;
    time = GameConstant::countTimer;
    blink(true);
    screen::setShown(showArrow, false);
}

void OpponentPlay::diceRollDone(int value, const nlohmann::json& TurnValue) {
    blink(false);
    screen::setShown(Highlight, false);
    if (!isTimeOn) return;
    isRotateDice = true;
    isOpponentActive = true;
    GameDelegate::showRollDice(std::to_string(value));
    startRoutine(stopRotation(value, TurnValue));
}

// The list is taken by value because the routine is suspended during the roll, when the caller's
// reference may no longer be valid.
engine::Routine OpponentPlay::stopRotation(int value, nlohmann::json TurnValue) {
    co_await engine::WaitSeconds{kRollSeconds};
    isRotateDice = false;
    showFinalFace(value);
    resetDices();
    showUsableValues(TurnValue);
}
