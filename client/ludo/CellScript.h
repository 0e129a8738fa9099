// A board cell: an object named by its cell number ("1" to "76").
#pragma once

#include <string>

#include "platform/Behaviour.h"

// Holds the cell's number, read from its name. Which cells are safe is the room server's
// rule; `isSafe` only records what the design says.
class CellScript : public engine::Behaviour {
  public:
    int cellIndex = 0;
    bool isSafe = true;

    void Awake() override;

    // The number a cell name stands for, or 0 when the name is not a plain positive number.
    static int numberOf(const std::string& name);
};
