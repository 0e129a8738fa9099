// The Ludo stake panel: the tiers of stakes the server keeps open, the chosen stake with its
// prize, the wallet check, and the way into the match screen for a public table, a friends'
// table to create, or a friend's table to join by its code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lobby/StakePanel.h"
#include "platform/Behaviour.h"

// Controller on "CreatePrivateTablePanel". Each stake image is named by its stake ("50" ...
// "2000"); its parent is the button that selects it, which the panel wires itself.
class CreatePrivateTable : public engine::Behaviour, public StakePanel {
  public:
    // The stakes in their tiers: normal, gold, prime.
    static const std::vector<std::string>& stakes();

    CreatePrivateTable();
    void Awake() override;
    void OnEnable() override;

    void ShowPopup(const std::string& msg) override;
    // A second after a stake the wallet cannot cover: the add-cash panel takes the stake
    // panel's place.
    engine::Routine ShowPopup();
    void selectPrice(engine::GameObject* img);
    void play();
    void JoinTableAction();
    void ClosedPanelAction();
    void openbutton(const std::string& price);
    void closeAllbutton();
    void DeSelectAll();
    void selectCoin(engine::GameObject* background, int value);
    // The prize shown for a stake: the pot (four stakes with Earning, else two) less 10 %.
    double prizeFor(int stake) const;

    engine::GameObject* Title = nullptr;
    engine::GameObject* midTitle = nullptr;
    engine::GameObject* BottomPanel = nullptr;
    std::vector<engine::GameObject*> buttons;
    engine::GameObject* TableImage = nullptr;
    engine::GameObject* Invest = nullptr;
    engine::GameObject* Earn = nullptr;
    std::int32_t coin = 0;
    engine::GameObject* ludoText = nullptr;
    engine::GameObject* ludoGoldText = nullptr;
    engine::GameObject* ludoPrimeText = nullptr;
    std::int32_t currentCoin = 0;
    engine::GameObject* purchaseCoinPanel = nullptr;
    std::string OffImage = "images/Button_coins";
    std::string OnImage = "images/Button_coins_selected";

  private:
    engine::GameObject* stakeImage(const std::string& price) const;
    void enable(engine::GameObject* img, bool on);
    void showTierCaptions(bool isPublic);
    bool wired_ = false;
    engine::RoutineId addCash_ = 0;
};
