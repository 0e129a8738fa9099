// What the autoplay player does at a Snakes & Ladders table, decided afresh from the screen at
// every frame: pick a value on the open number panel, roll the dice when this turn's value
// is announced, or tap its goti when it may move.
#pragma once

#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace autoplay {

// The next tap, or nullptr when there is nothing to do now; `what` says what it is for.
engine::GameObject* nextSnakesTap(engine::Engine& engine, std::string& what);

// What a script may wait for while it plays: "walking" (a goti walks), "ladder" / "snake" (a
// goti is half way up a ladder / down a snake), "number-panel", "end" (the result or the draw
// is shown). False for other words.
bool snakesConditionKnown(const std::string& condition);
bool snakesCondition(engine::Engine& engine, const std::string& condition);

}  // namespace autoplay
