// The Ludo game panel of the lobby: its row of game cards and the way back to the lobby.
#pragma once

#include "platform/Behaviour.h"

// Sits on the Ludo game panel; the cards themselves call the lobby's mode actions.
class LudoLobbi : public engine::Behaviour {
  public:
    LudoLobbi();
    void Awake() override;
    // Hides the panel: the lobby is what lies under it.
    void Close();

    engine::GameObject* LudoPanel = nullptr;
};
