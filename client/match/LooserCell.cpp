#include "match/LooserCell.h"

#include "platform/ScreenHelpers.h"

LooserCell::LooserCell() {
    needs({"playerName"});
}

void LooserCell::Awake() {
    playerName = ref("playerName");
    PlayerImage = ref("PlayerImage");
    PlayerRank = ref("PlayerRank");
}

void LooserCell::updateLoserCell(const std::string& name, const std::string&) {
    // A row filled right after it was copied may not have woken yet.
    if (!playerName) playerName = ref("playerName");
    screen::setText(playerName, name);
}
