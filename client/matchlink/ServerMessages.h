// Typed readers of the match messages the room server sends. Each `read` answers nothing
// when the message has another tag or lacks a field the message cannot do without.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "matchlink/MatchMessage.h"

namespace ServerMessages {

// "ROOM_INFO": the seated players.
struct RoomInfo {
    struct Player {
        std::string playerId;
        std::string displayName;
        std::string pic;
        std::optional<int> totalMatch;
        std::optional<int> wonMatch;
        std::optional<int> color;  // Ludo only: 1 red, 2 green, 3 yellow, 4 blue
    };
    std::vector<Player> players;
    static std::optional<RoomInfo> read(const MatchMessage& m);
};

// "FEE_SUBMIT", "TURN", "ACTIVE_BOOSTER": messages that only name a player.
struct PlayerNotice {
    std::string player;
    static std::optional<PlayerNotice> read(const MatchMessage& m, std::string_view tag);
};

// "ROOM_PRICE": the table's price, checked against the local balance.
struct RoomPrice {
    std::string playerId;
    int value = 0;
    static std::optional<RoomPrice> read(const MatchMessage& m);
};

// "DICE_ROLL": the value the server rolled for a player, before the tap.
struct DiceRoll {
    std::string player;
    int value = 0;
    std::optional<int> booster;  // Ludo only
    static std::optional<DiceRoll> read(const MatchMessage& m);
};

// "DICE_ROLL_DONE_COMPLETE": the final value and the values still usable this turn.
struct DiceRollDoneComplete {
    std::string player;
    int value = 0;
    std::vector<int> steps;
    static std::optional<DiceRollDoneComplete> read(const MatchMessage& m);
};

// "READY_GOTI": a goti that may move, with the values it may use.
struct ReadyGoti {
    std::string player;
    int position = 0;
    std::vector<int> steps;
    static std::optional<ReadyGoti> read(const MatchMessage& m);
};

// "MOVE_GOTI": a goti moves; "TO_POSITION" -1 means it was cut.
struct MoveGoti {
    std::string player;
    int fromPosition = 0;
    int lastPosition = 0;
    int toPosition = 0;
    bool jump = false;  // Snakes & Ladders only: a ladder or snake glide
    static std::optional<MoveGoti> read(const MatchMessage& m);
};

// "RESET_GOTI": put a goti somewhere at once.
struct ResetGoti {
    std::string player;
    int toPosition = 0;
    int index = 0;
    static std::optional<ResetGoti> read(const MatchMessage& m);
};

// "GOTI_WIN": a goti reached home; the owner is in both player fields.
struct GotiWin {
    std::string player;
    std::string playerId;
    std::optional<int> fromPosition;
    static std::optional<GotiWin> read(const MatchMessage& m);
};

// "TURN_MISS": missed turns so far for a player.
struct TurnMiss {
    std::string playerId;
    int value = 0;
    std::string roomMessage;
    static std::optional<TurnMiss> read(const MatchMessage& m);
};

// "BOOSTER_WALLET": boosters a Snakes & Ladders player holds.
struct BoosterWallet {
    std::string player;
    int value = 0;
    static std::optional<BoosterWallet> read(const MatchMessage& m);
};

// "WINNER_PLAYER": the Ludo ranking, first place first.
struct WinnerPlayer {
    struct Entry {
        std::string playerId;
        std::string position;
        std::string displayName;
    };
    std::string value;
    std::vector<Entry> result;
    static std::optional<WinnerPlayer> read(const MatchMessage& m);
};

// "WINNER_PLAYERS": the Snakes & Ladders winner and prize.
struct WinnerPlayers {
    std::string result;
    std::string value;
    static std::optional<WinnerPlayers> read(const MatchMessage& m);
};

}  // namespace ServerMessages
