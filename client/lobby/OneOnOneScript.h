// The real-money league panel: six fixed stakes from 10 to 1000 coins.
#pragma once

#include "lobby/FixedStakePanel.h"

// Its buttons call Click10 ... Click1000, PlayNow and ClosedPanelAction from the scene data.
class OneOnOneScript : public FixedStakePanel {
  public:
    OneOnOneScript();

    engine::GameObject* click10Select = nullptr;
    engine::GameObject* click50Select = nullptr;
    engine::GameObject* click100Select = nullptr;
    engine::GameObject* click200Select = nullptr;
    engine::GameObject* click500Select = nullptr;
    engine::GameObject* click1000Select = nullptr;

    void Awake() override;

  protected:
    // The league panel always has its own title.
    std::string titleFor(const std::string&) const override { return "Play Real Money League"; }
};
