/*
 * Offers four stakes as buttons and routes their taps to the selection and play logic inherited
 * from FixedStakePanel.
 */
#include "lobby/SelectAmoutPanel.h"

#include "platform/GameObject.h"

SelectAmoutPanel::SelectAmoutPanel()
    : FixedStakePanel({{50, "click50Select"},
                       {100, "click100Select"},
                       {200, "click200Select"},
                       {500, "click500Select"}}) {
    needs({"click50Select", "click100Select", "click200Select", "click500Select", "CloseBtn",
           "PlayNowBtn", "Title"});
}

void SelectAmoutPanel::Awake() {
    // Must run first: the lines below index stakeButtons, which follows the order of the stakes
    // given to the constructor, so index 2 is the 200 button.
    FixedStakePanel::Awake();
    click50Select = stakeButtons[0];
    click100Select = stakeButtons[1];
    click200Select = stakeButtons[2];
    click500Select = stakeButtons[3];
    CloseBtn = ref("CloseBtn");
    auto listen = [](engine::GameObject* o, std::function<void()> fn) {
        if (o && o->button()) o->button()->addListener(std::move(fn));
    };
    for (size_t i = 0; i < stakes().size(); ++i) {
        // A fresh copy in each pass, so every listener keeps its own amount.
        const int coins = stakes()[i].coins;
        listen(stakeButtons[i], [this, coins] { select(coins); });
    }
    listen(CloseBtn, [this] { ClosedPanelAction(); });
    listen(PlayNowBtn, [this] { PlayNow(); });
}
