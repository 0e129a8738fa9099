// One card of a sliding card row and the slot it stands in.
#pragma once

#include <cstdint>

namespace engine {
class GameObject;
}

// A card with its slot: 0 = left, 1 = middle, 2 = right.
struct GameButtonType {
    std::int32_t index = 0;
    engine::GameObject* Button = nullptr;
};
