// MatchOrder: checks that a sequence of server match messages follows the room protocol's
// order: seating and fees before the deal, then turns of TURN, DICE_ROLL, the completed
// roll, offers and moves, and exactly one result at the end. Header-only test support.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace kelvora::room {

// Empty when `texts` (server messages, in order) follow the match order; else what broke it.
inline std::string checkMatchOrder(const std::vector<std::string>& texts) {
    static const std::map<std::string, std::set<std::string>> next{
        {"START_DEAL", {"TURN", "BOOSTER_WALLET"}},
        {"BOOSTER_WALLET", {"TURN", "BOOSTER_WALLET", "DICE_ROLL_DONE_COMPLETE"}},
        {"TURN", {"DICE_ROLL"}},
        {"DICE_ROLL", {"DICE_ROLL_DONE_COMPLETE", "ACTIVE_BOOSTER", "TURN_MISS", "MOVE_GOTI"}},
        {"ACTIVE_BOOSTER", {"DICE_ROLL_DONE_COMPLETE", "BOOSTER_WALLET", "TURN_MISS", "MOVE_GOTI"}},
        {"DICE_ROLL_DONE_COMPLETE", {"DICE_ROLL", "READY_GOTI", "TURN", "DRAW_GAME"}},
        {"READY_GOTI", {"READY_GOTI", "MOVE_GOTI", "TURN_MISS"}},
        {"MOVE_GOTI",
         {"MOVE_GOTI", "GOTI_WIN", "READY_GOTI", "TURN", "TURN_MISS", "WINNER_PLAYER",
          "WINNER_PLAYERS", "DRAW_GAME"}},
        {"GOTI_WIN", {"READY_GOTI", "TURN", "WINNER_PLAYER", "WINNER_PLAYERS", "DRAW_GAME"}},
        {"TURN_MISS", {"TURN", "MOVE_GOTI", "WINNER_PLAYER", "WINNER_PLAYERS", "DRAW_GAME"}},
    };
    static const std::set<std::string> results{"WINNER_PLAYER", "WINNER_PLAYERS", "DRAW_GAME"};
    std::vector<std::string> tags;
    for (const auto& t : texts) {
        auto j = nlohmann::json::parse(t, nullptr, false);
        if (!j.is_object() || !j.contains("TAG")) return "not a match message: " + t;
        std::string tag = j["TAG"].get<std::string>();
        // Seats leaving before the start and chat are not part of the order.
        if (tag != "CHATTING_START" && tag != "EMOJI" && tag != "RESET_GOTI") tags.push_back(tag);
    }
    std::size_t i = 0;
    bool sawInfo = false;
    for (; i < tags.size() && tags[i] != "START_DEAL"; ++i) {
        if (tags[i] == "ROOM_INFO")
            sawInfo = true;
        else if (tags[i] == "FEE_SUBMIT" || tags[i] == "ROOM_PRICE") {
            if (!sawInfo) return tags[i] + " before ROOM_INFO";
        } else
            return tags[i] + " before START_DEAL";
    }
    if (!sawInfo) return "no ROOM_INFO before the deal";
    if (i == tags.size()) return "no START_DEAL";
    for (; i + 1 < tags.size(); ++i) {
        if (results.count(tags[i])) return "messages after the result " + tags[i];
        auto it = next.find(tags[i]);
        if (it == next.end() || !it->second.count(tags[i + 1]))
            return tags[i] + " followed by " + tags[i + 1] + " (message " + std::to_string(i + 1) +
                   ")";
    }
    if (!results.count(tags.back())) return "no result at the end, last " + tags.back();
    return "";
}

}  // namespace kelvora::room
