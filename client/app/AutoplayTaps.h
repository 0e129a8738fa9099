// What the autoplay players of both boards share: whether an object takes a tap, and the pick
// of a value button on an open number panel.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace autoplay {

bool tappable(const engine::GameObject* o);

// The value a number-panel button shows in its first child label.
std::optional<int> valueOf(const engine::GameObject* button);

// The first tappable button whose value `fits`, else the first tappable one, else nullptr;
// `what` says which value is picked.
engine::GameObject* pickValue(const std::vector<engine::GameObject*>& buttons,
                              const std::function<bool(int)>& fits, std::string& what);

// Whether the match is over: the result or the draw is shown.
bool matchOver(engine::Engine& engine);

}  // namespace autoplay
