// The amount panel: four fixed stakes from 50 to 500 coins under the title it is opened with.
#pragma once

#include "lobby/FixedStakePanel.h"

// Wires its own buttons when it is created: the stakes, CloseBtn and PlayNowBtn.
class SelectAmoutPanel : public FixedStakePanel {
  public:
    SelectAmoutPanel();
    void Awake() override;

    engine::GameObject* click50Select = nullptr;
    engine::GameObject* click100Select = nullptr;
    engine::GameObject* click200Select = nullptr;
    engine::GameObject* click500Select = nullptr;
    engine::GameObject* CloseBtn = nullptr;

  protected:
    std::string titleFor(const std::string& msg) const override { return msg; }
};
