// The Ludo board of "GameScene": the cell objects "1" to "76" below the object "Board",
// found by number, and the layout pass that keeps gotis sharing a cell visible.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace engine {
class Engine;
}

// Sits on the object "Board"; knows its cell objects by number once awake. The picture and
// the gotis follow the colours the room gives: the board is drawn with the local player's
// colour at the bottom, and each seat's gotis take the colour of the player in it.
class Board : public engine::Behaviour {
  public:
    // Canvas units in one world unit (the canvas is 10 world units tall), for the offsets
    // of stacked gotis.
    static constexpr float kWorldUnit = 128;
    // Cell numbers the layout pass looks at (the board has 76; a few spare above).
    static constexpr int kLastStackCell = 79;

    Board();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Shows the board for a local player of this colour (1 Red to 4 Blue); other values
    // change nothing.
    void showColours(int localColor);
    // "ROOM_INFO": the local player's colour.
    void onRecivedMassage(const std::string& sender, const std::string& msg);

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
    SubscriptionSet subscriptions_;
};
