// The number panel of the Snakes & Ladders board: when the player may use more than one dice
// value, a strip of up to three value buttons beside the tapped goti.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"

// Stays shown itself (so that it hears the hub); its strip `Panel` and `arrow` show and hide.
// The buttons "NumberButton1" to "NumberButton3" below the strip each carry a label.
class NumPanel : public engine::Behaviour {
  public:
    static constexpr int kButtons = 3;
    static constexpr float kButtonSpacing = 60;

    std::vector<engine::GameObject*> Button;
    engine::GameObject* Panel = nullptr;
    engine::GameObject* arrow = nullptr;
    int GotiNumber = 0;

    NumPanel();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void onRecivedMassage(const std::string& sender, const std::string& msg);
    void onHideButtonPanel();
    void onShowButtonPanel(const nlohmann::json& TurnValue, engine::GameObject* goti);
    void numberSelection(engine::GameObject* button);

  private:
    SubscriptionSet subscriptions_;
};
