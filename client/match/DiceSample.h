// The small dice image of one usable value on a seat (both boards).
#pragma once

#include "platform/Behaviour.h"

// Holds the value its picture shows.
class DiceSample : public engine::Behaviour {
  public:
    int index = 0;
};
