// The share screen ("ShareApp"): the player's referral code and the invitation sent through
// the device's share sheet.
#pragma once

#include "platform/Behaviour.h"

class ShareRefrelCode : public engine::Behaviour {
  public:
    ShareRefrelCode();
    void Awake() override;
    void Update() override;

    void ShareAction();
    void BackbuttonAction();

    engine::GameObject* refrelCode = nullptr;
};
