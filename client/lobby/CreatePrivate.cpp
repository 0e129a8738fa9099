/*
 * Gives the shared stake chooser its Snakes & Ladders rules and stores the chosen fee and prize in
 * GameConstant.
 */
#include "lobby/CreatePrivate.h"

#include "core/GameConstant.h"

namespace {

// The caption names stand in the order in which the header binds them to tierCaptions[0] to [2];
// keep both in step.
const StakeRules kSnakeStakes{
    "Play Snake&Ladder with Real Players \n*Select Amount and Press Play Now",
    "Play Snake&Ladder with Friends \n*Select Amount and Press Play Now",
    {{"SNAKE_GAME", "SNAKE_TEXT", "50", "100"},
     {"SNAKE_GOLD", "SNAKE_GOLD_TEXT", "250", "500"},
     {"SNAKE_PRIME_GAME", "SNAKE_PRIME_TEXT", "1000", "2000"}},
    {"snakeText", "snakeGoldText", "snakePrimeText"},
    nullptr,
    "SnakeGame"};

}  // namespace

CreatePrivate::CreatePrivate() : StakeChooser(kSnakeStakes) {}

void CreatePrivate::toast(const std::string& text) {
    GameConstant::showToast(&gameObject(), text);
}

void CreatePrivate::setTableFee(int fee, int prize) {
    GameConstant::entryFee = fee;
    GameConstant::winingAmount = prize;
}

void CreatePrivate::setEntryFee(int fee) {
    // Changes the fee alone; winingAmount keeps its earlier value.
    GameConstant::entryFee = fee;
}
