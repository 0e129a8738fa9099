// The game-type card screen's controller: its menu panels and the way back to the lobby.
#pragma once

#include "platform/Behaviour.h"

// Hides its menu on creation; the back key returns to the lobby.
class gameTypeScript : public engine::Behaviour {
  public:
    gameTypeScript();
    void Awake() override;
    void Update() override;
    void ClosePanelAction();

    engine::GameObject* MenuBarPanel = nullptr;
    engine::GameObject* ClosePanel = nullptr;
};
