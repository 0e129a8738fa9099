// Small rules and helpers the wallet screens share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace wallet {

// The text as a whole number of coins: digits only (blanks around allowed), at most 12 of
// them; nothing otherwise.
std::optional<std::int64_t> wholeCoins(const std::string& text);

// An id the server hands out that is pasted into an address: letters, digits, "-" and "_",
// 1 to 64 of them.
bool plainId(const std::string& id);

// Shows the sprite on the object's image (added when missing).
void showSprite(engine::GameObject* object, const char* sprite);

// Hides the screen's toast pop-up when one is shown (never the API channel's own pop-up).
void hideToast(engine::Engine& engine);

}  // namespace wallet
