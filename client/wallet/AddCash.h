// The add-cash panel: a preset or typed amount becomes a payment order on the server, whose
// payment page then opens in the device's browser. The balance catches up through the top
// bar when the app gets the focus back.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/Liveness.h"
#include "platform/ScreenHelpers.h"

// Controller of the lobby's add-cash panel ("BuyCoinPanel").
class AddCash : public engine::Behaviour {
  public:
    AddCash();
    void Awake() override;
    void OnEnable() override;

    // Empties the field, unmarks the presets and sets the minimum.
    void ShowPanel();
    void FiftyAction();
    void OneHunderdAction();
    void twoHunderdAction();
    void FiveHunderdAction();
    // Validates and asks for the payment order.
    void AddAction();
    void closepanel();
    // The first failing rule's message, or "" when the amount may be sent.
    std::string validate() const;

    engine::GameObject* amount = nullptr;
    int minAmt = 10;
    engine::GameObject* fiftyBtn = nullptr;
    engine::GameObject* onehundredBtn = nullptr;
    engine::GameObject* twohundredBtn = nullptr;
    engine::GameObject* fivehundredBtn = nullptr;

  private:
    void preset(int value, engine::GameObject* pressed);
    void unmarkPresets();
    void onOrder(bool status, const std::string& reply);
    engine::Liveness life_;
};
