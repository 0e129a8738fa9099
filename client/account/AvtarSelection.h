// One avatar button of the sign-up screen's chooser.
#pragma once

#include "platform/Behaviour.h"

// Announces the avatar named by its button's object name.
class AvtarSelection : public engine::Behaviour {
  public:
    AvtarSelection();
    // Raises the avatar choice with the button's name.
    void ClickOnAvtar(engine::GameObject& button);
};
