/*
 * Gives the shared stake chooser its Ludo rules and stores the chosen fee and prize in the match
 * settings. The prize goes to GameConstantData alone, while setTableFee writes the fee to
 * GameConstant as well.
 */
#include "lobby/CreatePrivateTable.h"

#include "core/GameConstant.h"
#include "core/GameConstantData.h"

namespace {

// The caption names follow the order of the header's references to tierCaptions[0] to [2], so
// reordering one list means reordering the other.
const StakeRules kLudoStakes{"Play Ludo with Real Players \n*Select Amount and Press Play Now",
                             "Play Ludo with Friends \n*Select Amount and Press Play Now",
                             {{"LUDO_GAME", "LUDO_TEXT", "50", "100"},
                              {"LUDO_GOLD", "LUDO_GOLD_TEXT", "250", "500"},
                              {"LUDO_PRIME_GAME", "LUDO_PRIME_TEXT", "1000", "2000"}},
                             {"ludoText", "ludoGoldText", "ludoPrimeText"},
                             "images/4-Players-Live",
                             "GameScene"};

}  // namespace

CreatePrivateTable::CreatePrivateTable() : StakeChooser(kLudoStakes) {}

void CreatePrivateTable::toast(const std::string& text) {
    GameConstantData::showToast(&gameObject(), text);
}

void CreatePrivateTable::setTableFee(int fee, int prize) {
    GameConstantData::entryFee = fee;
    GameConstant::entryFee = fee;
    GameConstantData::winingAmount = prize;
}

void CreatePrivateTable::setEntryFee(int fee) {
    GameConstantData::entryFee = fee;
}
