/*
 * Turns the player's actions into JSON texts for the room server. Every public function picks a
 * tag and its fields and hands them to build(), which alone decides order, escaping and the
 * handling of bad text. The functions only return the text; sending it is up to the caller.
 */
#include "matchlink/ClientMessages.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "matchlink/MatchTags.h"

namespace ClientMessages {
namespace {

using Field = std::pair<std::string_view, std::string>;

// The values are strings by type, so a caller has to convert numbers before they get here.
std::string build(std::string_view tag, std::initializer_list<Field> fields) {
    // ordered_json keeps the order of insertion, while the plain json type would sort the names
    // and could move the tag away from the front.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j[std::string(MatchTags::TAG)] = std::string(tag);
    // Names within a message must differ: a repeated name would overwrite the earlier value
    // instead of adding a second field.
    for (const auto& [name, value] : fields) j[std::string(name)] = value;
    // Replace invalid UTF-8 rather than throw: a chat line typed by the player must not
    // take the screen down.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

using namespace MatchTags;

std::string gameRequest(const std::string& coin, const std::string& displayName,
                        const std::string& pic, const std::string& playerId) {
    return build(GAME_REQUEST, {{COIN, coin},
                                {DISPLAY_NAME, displayName},
                                {PIC, pic},
                                {PLAYER_ID, playerId},
                                {TOTAL_MATCH, "12"},
                                {WON_MATCH, "3"}});
}

std::string diceRollDone(const std::string& player, const std::string& value) {
    return build(DICE_ROLL_DONE, {{PLAYER, player}, {VALUE, value}});
}

// Writes the number in decimal and uses the text overload, so 6 and "6" give the same message.
std::string diceRollDone(const std::string& player, int value) {
    return diceRollDone(player, std::to_string(value));
}

// Both numbers travel as text: selectGoti(2, 5, id) writes "2" and "5" in quotes, not bare JSON
// numbers.
std::string selectGoti(int position, int steps, const std::string& player) {
    return build(
        SELECT_GOTI,
        {{POSITION, std::to_string(position)}, {STEPS, std::to_string(steps)}, {PLAYER, player}});
}

// With no fields, the message is an object that holds the tag alone.
std::string turnRequestDone() {
    return build(TURN_REQUEST_DONE, {});
}

std::string boosterRequest(const std::string& player) {
    return build(BOOSTER_REQUEST, {{PLAYER, player}});
}

// The player field is left out altogether here, whereas the overload above writes it even for an
// empty id.
std::string boosterRequest() {
    return build(BOOSTER_REQUEST, {});
}

std::string leaveGame() {
    return build(LEAVE_GAME, {});
}

// The message needs no preparation by the caller: quotes and line breaks in it are escaped when
// the JSON is written.
std::string chattingStart(const std::string& playerId, const std::string& message) {
    return build(CHATTING_START, {{PLAYER_NAME, playerId}, {CHAT_MSG, message}});
}

std::string emoji(const std::string& playerId, const std::string& emojiNumber) {
    return build(EMOJI, {{PLAYER_NAME, playerId}, {EMOJI_NUMBER, emojiNumber}});
}

}  // namespace ClientMessages
