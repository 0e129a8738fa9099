// ScriptedPlayer: a protocol-level player for tests and benchmarks. It reads the server's
// match messages as a client would, answers its own dice rolls with the announced value and
// its offers with a legal (goti, value), and keeps what it saw for later checks.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kelvora::room {

// Which board the player's legality check follows.
enum class ScriptedGame { Ludo, Snakes };

// One scripted seat. Feed it every server message of its room; send what it returns.
class ScriptedPlayer {
  public:
    ScriptedPlayer(std::string playerId, ScriptedGame game);

    // The "GAME_REQUEST" text a client sends after subscribing.
    std::string gameRequest() const;
    // Handles one server message (a chat text from the server); returns texts to send back.
    std::vector<std::string> onServerText(const std::string& text);

    const std::string& id() const { return id_; }
    // Tags in arrival order.
    const std::vector<std::string>& tags() const { return tags_; }
    // The result message ("WINNER_PLAYER", "WINNER_PLAYERS" or "DRAW_GAME"), null before the end.
    const nlohmann::json& result() const { return result_; }
    bool finished() const { return !result_.is_null(); }
    int position(int goti) const;

  private:
    bool legal(int goti, int value) const;
    std::vector<std::string> answerOffer(const nlohmann::json& ready);

    std::string id_;
    ScriptedGame game_;
    std::map<int, int> positions_;
    bool waiting_for_move_ = false;  // a choice was sent; older offers are stale
    std::vector<std::string> tags_;
    nlohmann::json result_;
};

}  // namespace kelvora::room
