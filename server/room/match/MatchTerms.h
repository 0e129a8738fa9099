// The terms a referee plays a table on, decided by the server alone: seats, entry fee from
// its own stake table, its own prize, and the match settings read from the server config.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugin/RoomGame.h"

namespace kelvora::room {

// Table kinds, numbered as the room property "GameType" numbers them.
enum class TableMode { OneToOne = 1, OneToFour = 2, Practice = 3, Private = 4 };

// "OneToOne", "OneToFour", "Practice", "Private": the mode names the match records use.
const char* modeName(TableMode mode);

// Tunables of a referee, from the "games"."<name>" object of the room server's config.
struct MatchSettings {
    double turn_seconds = 30;             // 0 turns the clock off (test setting)
    double computer_delay_seconds = 1.5;  // seconds a computer player waits before each action
    int missed_turn_limit = 3;
    int turns_per_player_before_draw = 300;
    int boosters_per_player = 1;
    int commission_percent = 10;
    std::vector<long long> stakes{50, 100, 250, 500, 1000, 2000};
    std::string match_log;     // empty: "var/room/<game>-matches.log" (under the working folder)
    double seat_seconds = 30;  // a full table frees seats of players silent this long
    double booking_retry_seconds = 2;  // first pause before a booking is tried again
    int booking_attempts = 5;          // tries of an entry fee before the start is given up
    double booking_retry_longest_seconds = 60;  // settlements retry for ever, pausing at most this
    std::string settlement_journal;             // empty: "var/room/<game>-settlements.log"

    static MatchSettings fromJson(const nlohmann::json& settings);
};

// What a table is played for.
struct MatchTerms {
    TableMode mode = TableMode::OneToOne;
    int seats = 2;        // players at the table, computers included
    int human_seats = 2;  // seats real players take
    long long entry_fee = 0;
    long long prize = 0;  // pot less commission; 0 for practice

    // Terms for a room, or nullopt when the server will not play it (unknown mode, a fee
    // outside the stake table). The client's "GAME_PRICE" is never read: the prize is ours.
    static std::optional<MatchTerms> forRoom(const RoomDescription& room,
                                             const MatchSettings& settings, int max_seats);
};

}  // namespace kelvora::room
