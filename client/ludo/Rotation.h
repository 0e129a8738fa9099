// A spinning decoration.
#pragma once

#include "platform/Behaviour.h"

// Turns its object clockwise by 3 degrees at every fixed step.
class Rotation : public engine::Behaviour {
  public:
    static constexpr float kDegreesPerStep = 3;
    void FixedUpdate() override;
};
