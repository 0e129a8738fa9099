/*
 * Sets up a stake panel with six fixed amounts, each paired with its button's scene name, and
 * leaves the rest to FixedStakePanel.
 */
#include "lobby/OneOnOneScript.h"

OneOnOneScript::OneOnOneScript()
    : FixedStakePanel({{10, "click10Select"},
                       {50, "click50Select"},
                       {100, "click100Select"},
                       {200, "click200Select"},
                       {500, "click500Select"},
                       {1000, "click1000Select"}}) {
    needs({"click10Select", "click50Select", "click100Select", "click200Select", "click500Select",
           "click1000Select", "PlayNowBtn", "Title"});
}

void OneOnOneScript::Awake() {
    FixedStakePanel::Awake();
    // The indexes rely on the constructor's stake order: index 3 is the 200 button.
    click10Select = stakeButtons[0];
    click50Select = stakeButtons[1];
    click100Select = stakeButtons[2];
    click200Select = stakeButtons[3];
    click500Select = stakeButtons[4];
    click1000Select = stakeButtons[5];
}
