// The Ludo board of "GameScene": the cell objects "1" to "76" below the object "Board",
// found by number, and the layout pass that keeps gotis sharing a cell visible.
#pragma once

#include <array>
#include <vector>

#include "Behaviour.h"
#include "Math.h"

namespace engine {
class Engine;
}

// Sits on the object "Board"; knows its cell objects by number once awake.
class Board : public engine::Behaviour {
  public:
    // Canvas units in one world unit (the canvas is 10 world units tall), for the offsets
    // of stacked gotis.
    static constexpr float kWorldUnit = 128;
    // Cell numbers the layout pass looks at (the board has 76; a few spare above).
    static constexpr int kLastStackCell = 79;

    void Awake() override;
    void OnDestroy() override;

    // The cell object of a number on this board, or nullptr.
    engine::GameObject* cell(int number) const;

    // The cell object of a number on the board of the running screen: below "Board" when
    // there is one, else any shown object named by the number; nullptr when there is none.
    static engine::GameObject* findCell(engine::Engine& engine, int number);

    // Arranges every shown goti (tag "Goti"): full size on its cell, and gotis that share a
    // cell at half size, shifted so that each stays visible. Gotis at base keep their spot.
    static void layoutStacks(engine::Engine& engine);
    // The shift of the a-th goti (1-based) on a shared cell, in canvas units.
    static engine::Vec2 stackOffset(int a);

  private:
    std::vector<engine::GameObject*> cells_;  // index = cell number
};
