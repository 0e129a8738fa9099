/*
 * Plays one seat by reacting to server messages, one text in and zero or more texts out. Each
 * tagged message is recorded first, then answered or used to update the seat's own piece
 * positions, which the legality check for later offers relies on. A flag holds back further
 * choices after one has been sent, until the server's next move, roll or turn message clears it.
 */
#include "testing/ScriptedPlayer.h"

namespace kelvora::room {

namespace {

// Takes 4, "4" or true (as 1). Other values throw, and onServerText() catches that.
int asInt(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_string()) return std::stoi(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    throw std::invalid_argument("not a number");
}

std::string field(const nlohmann::json& m, const char* key) {
    return m.contains(key) && m[key].is_string() ? m[key].get<std::string>() : std::string();
}

}  // namespace

ScriptedPlayer::ScriptedPlayer(std::string playerId, ScriptedGame game)
    : id_(std::move(playerId)), game_(game) {}

std::string ScriptedPlayer::gameRequest() const {
    nlohmann::ordered_json m;
    m["TAG"] = "GAME_REQUEST";
    m["COIN"] = "0";
    m["DISPLAY_NAME"] = "scripted";
    m["PIC"] = "";
    m["PLAYER_ID"] = id_;
    m["TOTAL_MATCH"] = "12";
    m["WON_MATCH"] = "3";
    return m.dump();
}

int ScriptedPlayer::position(int goti) const {
    auto it = positions_.find(goti);
    return it == positions_.end() ? -1 : it->second;
}

// In Ludo, a piece at -1 needs a 1 or 6, and no move may pass 56: from 53, a 3 fits but a 4 does
// not. In Snakes, -1 counts as 0 and the limit is 100.
bool ScriptedPlayer::legal(int goti, int value) const {
    int p = position(goti);
    if (game_ == ScriptedGame::Ludo) {
        if (p == -1) return value == 1 || value == 6;
        return p + value <= 56;
    }
    return (p == -1 ? 0 : p) + value <= 100;
}

// Picks the first legal step. With the piece at 54 and steps 6 and 2, 60 is too far, so 2 is sent.
std::vector<std::string> ScriptedPlayer::answerOffer(const nlohmann::json& ready) {
    int goti = asInt(ready["POSITION"]);
    for (const auto& v : ready["STEPS"]) {
        int value = asInt(v);
        if (!legal(goti, value)) continue;
        nlohmann::ordered_json m;
        m["TAG"] = "SELECT_GOTI";
        m["POSITION"] = std::to_string(goti);
        m["STEPS"] = std::to_string(value);
        m["PLAYER"] = id_;
        waiting_for_move_ = true;
        return {m.dump()};
    }
    return {};  // another offer of the same batch will fit
}

std::vector<std::string> ScriptedPlayer::onServerText(const std::string& text) {
    auto m = nlohmann::json::parse(text, nullptr, false);
    if (!m.is_object() || !m.contains("TAG") || !m["TAG"].is_string()) return {};
    const std::string tag = m["TAG"].get<std::string>();
    // Recorded before handling, so a message that fails below still shows up.
    tags_.push_back(tag);
    try {
        if (tag == "DICE_ROLL" && field(m, "PLAYER") == id_) {
            waiting_for_move_ = false;
            nlohmann::ordered_json reply;
            reply["TAG"] = "DICE_ROLL_DONE";
            reply["PLAYER"] = id_;
            reply["VALUE"] = std::to_string(asInt(m["VALUE"]));
            return {reply.dump()};
        }
        if (tag == "READY_GOTI" && field(m, "PLAYER") == id_ && !waiting_for_move_)
            return answerOffer(m);
        if ((tag == "MOVE_GOTI" || tag == "RESET_GOTI") && field(m, "PLAYER") == id_) {
            // The two messages name the piece under different keys.
            int goti = asInt(tag == "MOVE_GOTI" ? m["FROM_POSITION"] : m["INDEX"]);
            positions_[goti] = asInt(m["TO_POSITION"]);
            if (tag == "MOVE_GOTI") waiting_for_move_ = false;
        }
        if (tag == "TURN") waiting_for_move_ = false;
        // A non-null result is what makes finished() true.
        if (tag == "WINNER_PLAYER" || tag == "WINNER_PLAYERS" || tag == "DRAW_GAME") result_ = m;
    } catch (const std::exception&) {
        // A malformed server message is a test failure to be seen in tags(), not a crash here.
    }
    return {};
}

}  // namespace kelvora::room
