// The player's own check of a match's dice. The referee commits to a secret seed at the
// deal ("START_DEAL": "MATCH_ID", "COMMITMENT") and reveals it with the result ("SEED");
// every roll it announced to the room must then be the roll the seed gives for its number
// (docs/fair-dice.md). This class listens to the server's match messages and says whether
// what this client saw holds up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MatchMessage;

class DiceCheck {
  public:
    using Seed = std::array<unsigned char, 32>;

    struct Verdict {
        enum class Kind { Verified, Failed, NotChecked };
        Kind kind = Kind::NotChecked;
        std::string matchId;
        int rolls = 0;        // rolls compared with the seed
        std::string problem;  // what failed, for the warning ("" when verified)

        bool verified() const { return kind == Kind::Verified; }
        // The line the result panels show.
        std::string text() const;
    };

    // One server match message, in the order they came. Returns the verdict when the
    // message ends the match (a result, a draw or a stop); a new deal starts afresh.
    std::optional<Verdict> hear(const MatchMessage& m);

    // The recipe of docs/fair-dice.md.
    static int rollAt(const Seed& seed, std::uint64_t number);
    static std::string commitmentOf(const Seed& seed);
    // 64 hex digits, either case; nothing for anything else.
    static std::optional<Seed> parseSeed(const std::string& hex);

  private:
    struct Roll {
        std::string player;
        int value = 0;
    };
    Verdict judge(const std::string& matchId, const std::string& seedText) const;

    bool dealt_ = false;
    std::string matchId_;
    std::string commitment_;
    std::vector<Roll> rolls_;
    std::vector<std::string> unreadable_;  // rolls whose value could not be read
    bool rollPending_ = false;             // the last roll is not played yet
    bool afterReset_ = false;              // the last server message was a "RESET_GOTI"
};
