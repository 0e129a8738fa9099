// The Snakes & Ladders board of "SnakeGame": the cell objects "1" to "100" below the object
// "SnakeBoard", the start spots "Index<n>" (local gotis) and "Indexs<n>" (the opponent's)
// and the finish spots "Indexx<n>" / "Indexxs<n>", and the layout pass for gotis that share
// a cell.
//
// Scene data: the fields "ladders" and "snakes" (foot or head -> end cell) record what the
// board picture shows; the room server decides every climb and slide, and a test holds the
// two to the same table.
#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace engine {
class Engine;
}
class MatchLink;

class SnakeBoard : public engine::Behaviour {
  public:
    static constexpr int kLastCell = 100;
    // Canvas units in one world unit (the canvas is 10 world units tall).
    static constexpr float kWorldUnit = 128;

    void Awake() override;

    // The cell object of a number on this board, or nullptr.
    engine::GameObject* cell(int number) const;

    // The cell object of a number on the running screen (below "SnakeBoard"); nullptr for
    // numbers off the board or when there is no such cell.
    static engine::GameObject* findCell(engine::Engine& engine, int number);
    // A start or finish spot by name ("Index1", "Indexxs1", ...), or nullptr.
    static engine::GameObject* findSpot(engine::Engine& engine, const std::string& name);

    // Lays out every goti (tag "Goti"): full size on its cell, and gotis sharing a cell below
    // 100 at half size, each shifted by the offset of its place in the pass.
    static void layoutStacks(engine::Engine& engine);
    // The shift of the k-th goti (from 1) of a shared cell, in canvas units; none from 5 on.
    static engine::Vec2 stackOffset(int k);

  private:
    std::vector<engine::GameObject*> cells_;  // index = cell number
};

namespace snakes {

// The match link on "Canvas" (the Snakes & Ladders link, or any match link), or nullptr.
MatchLink* matchLink(engine::Engine& engine);

// The local position of `obj` that puts it at the world point `world`.
engine::Vec2 localFor(const engine::GameObject& obj, engine::Vec2 world);

}  // namespace snakes
