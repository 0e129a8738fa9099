// What the autoplay driver writes for a Snakes & Ladders table before it opens the match
// screen: the selection the lobby's mode actions and the stake panel leave behind.
#pragma once

#include <string>

namespace autoplay {

// Writes the selection of a Snakes & Ladders table: mode "one-on-one", "friends" (create a
// friends' table), "join" (a friend's table, joined by its code on the match screen) or
// "practice", and the entry fee in whole coins. False, with the reason in `error`, for an
// unknown mode or a fee that is not a whole number.
bool writeSnakesTable(const std::string& mode, const std::string& fee, std::string& error);

}  // namespace autoplay
