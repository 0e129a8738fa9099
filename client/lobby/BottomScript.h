// The lobby's bottom bar: sharing, settings and redeem.
#pragma once

#include "platform/Behaviour.h"

// Controller of the bottom bar; its spinner turns while shown.
class BottomScript : public engine::Behaviour {
  public:
    BottomScript();
    void Awake() override;
    void Update() override;

    void PeopleAction();
    void SettingAction();
    void RedeemCashAction();

    engine::GameObject* peoplepanel = nullptr;
    engine::GameObject* redeempanel = nullptr;
    engine::GameObject* Settingpanel = nullptr;
    engine::GameObject* loading = nullptr;
};
