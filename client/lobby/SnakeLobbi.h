// The Snakes & Ladders game panel of the lobby: its row of game cards and the way back.
#pragma once

#include "platform/Behaviour.h"

// Sits on the Snakes & Ladders game panel; the cards call the lobby's mode actions.
class SnakeLobbi : public engine::Behaviour {
  public:
    SnakeLobbi();
    void Awake() override;
    // Hides the panel: the lobby is what lies under it.
    void Close();

    engine::GameObject* SnakePanel = nullptr;
};
