// Hides the money features when the service runs as free play.
#pragma once

#include "platform/Behaviour.h"

// On the panel holding the money buttons: shows them, or hides all four in free play.
class FeatureManagement : public engine::Behaviour {
  public:
    void Awake() override;
    void OnEnable() override;

    engine::GameObject* RedeemMenuBtn = nullptr;
    engine::GameObject* AddCashbtn = nullptr;
    engine::GameObject* RedeemBtn = nullptr;
    engine::GameObject* TransactionBtn = nullptr;
};
