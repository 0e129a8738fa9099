#include "lobby/FixedStakePanel.h"

#include "core/GameConstantData.h"
#include "lobby/StakePrice.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {
const char* const kOff = "images/Button_coins";
const char* const kOn = "images/Button_coins_selected";
}  // namespace

FixedStakePanel::FixedStakePanel(std::vector<Stake> stakes) : stakes_(std::move(stakes)) {
    for (const Stake& s : stakes_) {
        const int coins = s.coins;
        action("Click" + std::to_string(coins), [this, coins] { select(coins); });
    }
    action("PlayNow", [this] { PlayNow(); });
    action("ClosedPanelAction", [this] { ClosedPanelAction(); });
    action("Showpopup", [this] { Showpopup(""); });
}

void FixedStakePanel::Awake() {
    PlayNowBtn = ref("PlayNowBtn");
    Title = ref("Title");
    stakeButtons.clear();
    for (const Stake& s : stakes_) stakeButtons.push_back(ref(s.button));
}

void FixedStakePanel::Showpopup(const std::string& msg) {
    screen::setText(Title, titleFor(msg));
    select(stakes_.front().coins);
}

void FixedStakePanel::select(int coins) {
    for (size_t i = 0; i < stakes_.size(); ++i) {
        engine::GameObject* b = stakeButtons[i];
        if (!b) continue;
        if (!b->image()) b->addImage();
        b->image()->sprite = stakes_[i].coins == coins ? kOn : kOff;
    }
    coin = coins;
}

void FixedStakePanel::PlayNow() {
    if (coin <= 0) {
        GameConstantData::showToast(&gameObject(), "First select the coin to start game.");
        return;
    }
    // The match screen would only learn of a short wallet from the room server's price
    // message; saying it here keeps the player on the panel with the stake still chosen.
    if (stakeprice::balance() < coin) {
        GameConstantData::showToast(&gameObject(), "You do not have sufficient coin.");
        return;
    }
    GameConstantData::entryFee = coin;
    // The prize is a room property: players who chose the same table find each other by it.
    GameConstantData::winingAmount =
        static_cast<int>(stakeprice::tablePrize(coin, GameConstantData::UserLimit == 4 ? 4 : 2));
    engine().loadScene("GameScene");
}

void FixedStakePanel::ClosedPanelAction() {
    coin = 0;
    gameObject().setActive(false);
}
