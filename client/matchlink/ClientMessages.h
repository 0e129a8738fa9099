// Building the match messages the client sends: "TAG" first, fields in a fixed order,
// every value written as a JSON string.
#pragma once

#include <string>

namespace ClientMessages {

// Announces the player after the room subscription. The played/won figures are fixed:
// the room server keeps the real history.
std::string gameRequest(const std::string& coin, const std::string& displayName,
                        const std::string& pic, const std::string& playerId);

// The player rolled (value announced by the server) or picked a booster value (the
// pressed button's name, sent as it is).
std::string diceRollDone(const std::string& player, const std::string& value);
std::string diceRollDone(const std::string& player, int value);

// The goti numbered `position` moves with dice value `steps`.
std::string selectGoti(int position, int steps, const std::string& player);

std::string turnRequestDone();

// With a player id from the booster button; without one from the Snakes & Ladders screen.
std::string boosterRequest(const std::string& player);
std::string boosterRequest();

std::string leaveGame();

// Chat and emoji carry the sender's player id in "PLAYER_NAME".
std::string chattingStart(const std::string& playerId, const std::string& message);
std::string emoji(const std::string& playerId, const std::string& emojiNumber);

}  // namespace ClientMessages
