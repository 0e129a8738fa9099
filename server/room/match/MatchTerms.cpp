/*
 * Turns a game's JSON settings and a room's text properties into checked values.
 * MatchSettings::fromJson() starts from the defaults and replaces what the JSON supplies with a
 * usable type, forcing numbers into range. MatchTerms::forRoom() then uses those settings to fix
 * mode, seats, fee and prize, returning nothing when the room asks for an unknown mode or a stake
 * that is not offered.
 */
#include "match/MatchTerms.h"

#include <algorithm>
#include <charconv>

namespace kelvora::room {

namespace {

std::optional<long long> wholeNumber(const Properties& props, const std::string& key) {
    auto it = props.find(key);
    if (it == props.end()) return std::nullopt;
    long long value = 0;
    const std::string& text = it->second;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: "4x" stops early and "" fails, and both count as
    // absent, like a missing key or a value too large for long long.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

double number(const nlohmann::json& j, const char* key, double fallback) {
    return j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

}  // namespace

const char* modeName(TableMode mode) {
    switch (mode) {
        case TableMode::OneToOne:
            return "OneToOne";
        case TableMode::OneToFour:
            return "OneToFour";
        case TableMode::Practice:
            return "Practice";
        case TableMode::Private:
            return "Private";
    }
    return "OneToOne";
}

MatchSettings MatchSettings::fromJson(const nlohmann::json& j) {
    MatchSettings s;
    if (!j.is_object()) return s;
    s.turn_seconds = std::max(0.0, number(j, "turn_seconds", s.turn_seconds));
    s.computer_delay_seconds =
        std::max(0.0, number(j, "computer_delay_seconds", s.computer_delay_seconds));
    // The cast drops the fraction before the lower bound applies, so 2.9 becomes 2 and 0.5 becomes
    // 0, then 1.
    s.missed_turn_limit =
        std::max(1, static_cast<int>(number(j, "missed_turn_limit", s.missed_turn_limit)));
    s.turns_per_player_before_draw =
        std::max(1, static_cast<int>(
                        number(j, "turns_per_player_before_draw", s.turns_per_player_before_draw)));
    s.boosters_per_player =
        std::max(0, static_cast<int>(number(j, "boosters_per_player", s.boosters_per_player)));
    s.commission_percent =
        std::clamp(static_cast<int>(number(j, "commission_percent", s.commission_percent)), 0, 100);
    s.seat_seconds = std::max(0.0, number(j, "seat_seconds", s.seat_seconds));
    s.booking_retry_seconds =
        std::max(0.0, number(j, "booking_retry_seconds", s.booking_retry_seconds));
    s.booking_attempts =
        std::max(1, static_cast<int>(number(j, "booking_attempts", s.booking_attempts)));
    // Has to come after booking_retry_seconds is set, since that is the lower bound here: a retry
    // of 30 with a longest of 10 gives 30.
    s.booking_retry_longest_seconds =
        std::max(s.booking_retry_seconds,
                 number(j, "booking_retry_longest_seconds", s.booking_retry_longest_seconds));
    if (j.contains("stakes") && j["stakes"].is_array()) {
        // A given array replaces the default stakes entirely. Entries that are not positive whole
        // numbers are dropped, so an array without a usable entry leaves no stake, and forRoom()
        // then refuses every mode but practice.
        s.stakes.clear();
        for (const auto& v : j["stakes"])
            if (v.is_number_integer() && v.get<long long>() > 0)
                s.stakes.push_back(v.get<long long>());
    }
    if (j.contains("match_log") && j["match_log"].is_string())
        s.match_log = j["match_log"].get<std::string>();
    if (j.contains("settlement_journal") && j["settlement_journal"].is_string())
        s.settlement_journal = j["settlement_journal"].get<std::string>();
    return s;
}

std::optional<MatchTerms> MatchTerms::forRoom(const RoomDescription& room,
                                              const MatchSettings& settings, int max_seats) {
    auto type = wholeNumber(room.properties, "GameType");
    // Checked before the cast below, so the switch only meets the values 1 to 4.
    if (!type || *type < 1 || *type > 4) return std::nullopt;
    MatchTerms t;
    t.mode = static_cast<TableMode>(*type);
    switch (t.mode) {
        case TableMode::OneToOne:
        case TableMode::Private:  // a private table seats two whatever it claims
            t.seats = t.human_seats = 2;
            break;
        case TableMode::OneToFour:
            t.seats = t.human_seats = 4;
            break;
        case TableMode::Practice: {
            auto limit = wholeNumber(room.properties, "UserLimit").value_or(2);
            // std::clamp needs its lower bound not to exceed the upper one, so a practice table
            // requires max_seats of at least 2.
            t.seats = static_cast<int>(std::clamp<long long>(limit, 2, max_seats));
            t.human_seats = 1;
            break;
        }
    }
    // The cap comes before the pot is worked out, so the prize counts only seats that exist: a
    // four-seat mode with max_seats 2 is priced for two.
    t.seats = std::min(t.seats, max_seats);
    t.human_seats = std::min(t.human_seats, t.seats);
    if (t.mode == TableMode::Practice) return t;  // free, whatever "GAME_ENTRY" says

    auto fee = wholeNumber(room.properties, "GAME_ENTRY");
    if (!fee ||
        std::find(settings.stakes.begin(), settings.stakes.end(), *fee) == settings.stakes.end())
        return std::nullopt;
    t.entry_fee = *fee;
    long long pot = t.entry_fee * t.seats;
    // Integer division rounds the commission down, in favour of the prize: a fee of 5 with 2 seats
    // and 15 percent gives a pot of 10, a commission of 1 and a prize of 9.
    t.prize = pot - pot * settings.commission_percent / 100;
    return t;
}

}  // namespace kelvora::room
