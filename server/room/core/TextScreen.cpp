/*
 * Decides whether a client's text may be passed on, and in what form. Text that does not parse as
 * a JSON object is plain chat, passed unchanged unless it contains a server tag. An object needs a
 * known client tag; its sender field is then overwritten with the verified user and the text
 * written anew from the parse. A refusal is a result with `accepted` false and no text.
 */
#include "core/TextScreen.h"

#include <array>

namespace kelvora::room {
namespace {

// Tags are compared whole and case-sensitively; an object with a tag not listed here is refused.
constexpr std::array<std::string_view, 8> kClientTags = {
    "GAME_REQUEST",    "DICE_ROLL_DONE", "SELECT_GOTI",    "TURN_REQUEST_DONE",
    "BOOSTER_REQUEST", "LEAVE_GAME",     "CHATTING_START", "EMOJI"};

constexpr std::array<std::string_view, 18> kServerTags = {"ROOM_INFO",
                                                          "START_DEAL",
                                                          "FEE_SUBMIT",
                                                          "ROOM_PRICE",
                                                          "TURN",
                                                          "DICE_ROLL",
                                                          "DICE_ROLL_DONE_COMPLETE",
                                                          "READY_GOTI",
                                                          "MOVE_GOTI",
                                                          "RESET_GOTI",
                                                          "GOTI_WIN",
                                                          "TURN_MISS",
                                                          "ACTIVE_BOOSTER",
                                                          "BOOSTER_WALLET",
                                                          "WINNER_PLAYER",
                                                          "WINNER_PLAYERS",
                                                          "DRAW_GAME",
                                                          "MATCH_STOPPED"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view tag) {
    for (auto t : list)
        if (t == tag) return true;
    return false;
}

// The field of a client message that names its sender, if it has one.
std::string_view identityField(std::string_view tag) {
    if (tag == "GAME_REQUEST") return "PLAYER_ID";
    if (tag == "DICE_ROLL_DONE" || tag == "SELECT_GOTI" || tag == "BOOSTER_REQUEST")
        return "PLAYER";
    if (tag == "CHATTING_START" || tag == "EMOJI") return "PLAYER_NAME";
    // TURN_REQUEST_DONE and LEAVE_GAME end here: they get no sender field and keep what the client
    // sent.
    return {};
}

}  // namespace

bool isClientTag(std::string_view tag) {
    return contains(kClientTags, tag);
}
bool isServerTag(std::string_view tag) {
    return contains(kServerTags, tag);
}

ScreenedText screenClientText(std::string_view text, std::string_view verified_user) {
    ScreenedText out;
    // Only an object can be a match message; skip the parser (and its error text) otherwise.
    auto first = text.find_first_not_of(" \t\r\n");
    bool maybe_object = first != std::string_view::npos && text[first] == '{';
    // With exceptions turned off, malformed JSON comes back as a discarded value and is then
    // treated as plain text.
    auto parsed = maybe_object ? nlohmann::ordered_json::parse(text, nullptr, false)
                               : nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // Plain text: refused if a lenient reader could still find a server tag in it.
        for (auto tag : kServerTags)
            if (text.find(tag) != std::string_view::npos) return out;
        out.accepted = true;
        out.text = std::string(text);
        return out;
    }
    auto tag_it = parsed.find("TAG");
    // The type is checked before get, which would throw on a TAG that is a number or null.
    if (tag_it == parsed.end() || !tag_it->is_string() || !isClientTag(tag_it->get<std::string>()))
        return out;
    out.tag = tag_it->get<std::string>();
    auto field = identityField(out.tag);
    bool optional_field = out.tag == "BOOSTER_REQUEST";
    // A missing field is added, so a GAME_REQUEST without PLAYER_ID still names its sender.
    // BOOSTER_REQUEST is the exception: PLAYER is overwritten if present and otherwise left out.
    if (!field.empty() && (!optional_field || parsed.contains(field)))
        parsed[std::string(field)] = std::string(verified_user);
    // Re-serialised from the parse: no duplicate keys or odd spellings reach other readers.
    out.text = parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Moved only after the dump above, which still needs the parsed object.
    out.json = std::move(parsed);
    out.accepted = true;
    return out;
}

}  // namespace kelvora::room
