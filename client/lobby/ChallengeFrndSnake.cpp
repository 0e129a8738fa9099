/*
 * Sends the inherited join panel's messages through GameConstant's toast instead of
 * GameConstantData's.
 */
#include "lobby/ChallengeFrndSnake.h"

#include "core/GameConstant.h"

void ChallengeFrndSnake::toast(const std::string& text) {
    GameConstant::showToast(&gameObject(), text);
}
