// The lobby's switcher between the Ludo and the Snakes & Ladders game panels.
#pragma once

#include "platform/Behaviour.h"

// Opens one of the two game panels.
class MidPanel : public engine::Behaviour {
  public:
    MidPanel();
    void Awake() override;
    void LudoLobby();
    void SnakeLobby();

    engine::GameObject* LudoPanel = nullptr;
    engine::GameObject* SnakePanel = nullptr;
};
