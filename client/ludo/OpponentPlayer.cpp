/*
 * Plays a remote player's turn on screen without taking any input. TurnPlayer opens the turn by
 * setting isTimeOn, and diceRollDone then starts the roll. While isRotateDice is set, FixedUpdate
 * shows rolling faces; after half a second stopRotation ends that and shows the real value and the
 * values left to use.
 */
#include "ludo/OpponentPlayer.h"

#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "ludo/GotiScript.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

OpponentPlayer::OpponentPlayer() {
    needs({"DiceHolder"});
}

void OpponentPlayer::Awake() {
    BasePlayer::Awake();
    DiceHolder = ref("DiceHolder");
}

// The seat is hidden until the match controller seats a player in it; by the first frame
// after that its fields are filled.
void OpponentPlayer::Start() {
    findListener();
    screen::setShown(DiceHolder, true);
    for (engine::GameObject* o : {TimerBg, ChatBox, Emoji}) screen::setShown(o, false);
    int n = 0;
    for (GotiScript* g : goti) {
        g->playerName = Player_ID;
        // Indices run from 1 in the order of the list; messages about a goti are matched against
        // them.
        g->index = ++n;
    }
    showPicture(PlayerImageUrl, false);
    color = Yellow;
    updateData();
}

void OpponentPlayer::FixedUpdate() {
    if (isRotateDice) showRollingFace();
}

void OpponentPlayer::TurnPlayer() {
    color = Red;
    screen::setShown(DiceHolder, true);
    isTimeOn = true;
    time = GameConstantData::countTimer;
}

void OpponentPlayer::diceRollDone(int value, const nlohmann::json& TurnValue) {
    // A roll that arrives while the seat's clock is off is ignored.
    if (!isTimeOn) return;
    isRotateDice = true;
    isOpponentActive = true;
    GameDelegate::showRollDice(std::to_string(value));
    startRoutine(stopRotation(value, TurnValue));
}

// The values are taken by copy because the routine resumes after the caller's reference may be
// gone.
engine::Routine OpponentPlayer::stopRotation(int value, nlohmann::json TurnValue) {
    co_await engine::WaitSeconds{kRollSeconds};
    isRotateDice = false;
    showFinalFace(value);
    resetDices();
    showUsableValues(TurnValue);
}
