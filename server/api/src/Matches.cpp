/*
 * Stores finished matches and turns the stored rows into histories, leaderboards and win counts.
 * Only record writes: it checks the form outside any transaction, then books the match, its
 * settlement claim and its players inside one. The other methods each take a connection, run a
 * single query and shape its rows into a reply or a pair of counts. Query results arrive as text,
 * so times and counts are converted where a number is needed and otherwise passed on as they are.
 * The methods share nothing but the services reference.
 */
#include "Matches.h"

#include <algorithm>
#include <map>
#include <set>

namespace kelvora::api {

namespace {

using json = nlohmann::ordered_json;

// The comparison is exact, so "Ludo" is refused. The accepted text is stored unchanged, and
// history and stats later filter on that same text.
bool validGame(const std::string& g) {
    return g == "ludo" || g == "snakes";
}

// Lets a number arrive as 7 or as "7", both giving the text 7, so one parseWhole check serves both
// spellings. A fraction, boolean, null or nested value gives empty text.
std::string text(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    return "";
}

}  // namespace

// Checks run from cheap to costly: plain fields, then the player list, then the database. A
// repeated match id is answered with success, so a sender may repeat a record whose reply it never
// received.
Reply Matches::record(const common::Form& f) {
    const std::string& matchId = f.get("match_id");
    const std::string& game = f.get("game");
    const std::string& mode = f.get("mode");
    const std::string& result = f.get("result");
    auto fee = parseWhole(f.get("entry_fee"));
    auto prize = parseWhole(f.get("prize"));
    static const std::set<std::string> modes = {"OneToOne", "OneToFour", "Practice", "Private"};
    // From here on fee and prize hold values and may be dereferenced. The result can only be WIN
    // or DRAW, which the branch on WIN below relies on.
    if (matchId.empty() || matchId.size() > 100 || !validGame(game) || !modes.count(mode) || !fee ||
        !prize || (result != "WIN" && result != "DRAW"))
        return Reply::fail("INVALID", "The match record is incomplete.");
    // One checked entry of the player list. A place of 1 in a match with result WIN is what the
    // reading methods count as a win.
    struct Player {
        std::string userId;
        int64_t place;
        int64_t prize;
    };
    std::vector<Player> players;
    // Malformed JSON, a missing key and an entry that is not an object all throw inside the
    // library, and the two throws below join them, so every unreadable list gets the same reply.
    try {
        json list = json::parse(f.get("players"));
        if (!list.is_array() || list.empty() || list.size() > 4)
            throw std::runtime_error("players");
        // Ids are compared after parsing and printing again, so "7" and 7 in one list count as the
        // same player. Without this a player could be stored twice and would be counted as two
        // seats.
        std::set<std::string> seen;
        for (const auto& p : list) {
            auto id = parseWhole(text(p.at("user_id")));
            auto place = parseWhole(text(p.at("place")));
            auto won = parseWhole(text(p.at("prize")));
            if (!id || !place || !won || !seen.insert(std::to_string(*id)).second)
                throw std::runtime_error("player");
            players.push_back({std::to_string(*id), *place, *won});
        }
    } catch (const std::exception&) {
        return Reply::fail("INVALID", "The match players are not readable.");
    }
    // One time serves the match and all its players. The history query sorts by the player row's
    // time inside and by the match's time outside, and both orders agree because the values are
    // equal.
    const std::string now = std::to_string(s_.now());
    try {
        return s_.db.transact(true, [&](Connection& conn) -> Reply {
            // This insert comes first because it decides whether anything else happens. RETURNING
            // gives a row only when the match is new; on a repeat the result is empty and the
            // method returns before touching settlements or players. The first record stands even
            // if the repeat carries other values.
            Rows inserted = conn.query(
                "INSERT INTO matches (match_id, game, mode, entry_fee, prize, result, commitment, "
                "seed, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (match_id) DO NOTHING RETURNING match_id",
                {matchId, game, mode, std::to_string(*fee), std::to_string(*prize), result,
                 f.get("commitment"), f.get("seed"), now});
            if (inserted.empty()) return Reply::ok("Already recorded.");
            // A won match is fenced like its prize: refunds booked by a node that took the match
            // over settled it for good, so the record of the node that went on playing it (a win
            // nobody was paid) is refused; and a record that names a prize claims the match for
            // it, so such refunds arriving after the record are refused in turn. A draw gives
            // every fee back either way and is recorded as it is.
            if (result == "WIN") {
                // The players' own prizes decide this, not the form's prize field. A win in which
                // each player has 0 makes no claim but must still pass the check below.
                bool paysPrize = std::any_of(players.begin(), players.end(),
                                             [](const Player& p) { return p.prize > 0; });
                // With no settlement row this inserts PAY_PRIZE, and a row of another kind is
                // changed to it. A TAKEOVER row fails the WHERE and stays as it was, which the
                // read below then finds.
                if (paysPrize)
                    conn.query(
                        "INSERT INTO match_settlements (match_id, kind) VALUES (?, 'PAY_PRIZE') "
                        "ON CONFLICT (match_id) DO UPDATE SET kind = 'PAY_PRIZE' "
                        "WHERE match_settlements.kind <> 'TAKEOVER'",
                        {matchId});
                // Read back in the same transaction, whether or not a claim was written. No row at
                // all is accepted: it means that no prize was named and nothing was settled
                // before.
                Rows claim =
                    conn.query("SELECT kind FROM match_settlements WHERE match_id = ?", {matchId});
                if (!claim.empty() && claim[0][0] == "TAKEOVER")
                    throw Refused{
                        Reply::fail("SETTLED", "The match's fees were already given back.")};
            }
            for (const Player& p : players) {
                // Looked up before the insert so that an unknown id gets its own message. The
                // match row is already inserted at this point, so the refusal is thrown out of the
                // transaction instead of being returned as a normal result.
                if (conn.query("SELECT id FROM users WHERE id = ?", {p.userId}).empty())
                    throw Refused{Reply::fail("INVALID", "Unknown player " + p.userId + ".")};
                conn.query(
                    "INSERT INTO match_players (match_id, user_id, place, prize, game, created_at) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {matchId, p.userId, std::to_string(p.place), std::to_string(p.prize), game,
                     now});
            }
            return Reply::ok("Recorded.");
        });
    } catch (const Refused& refused) {
        return refused.reply;
    }
}

// The limit sits in the inner query, so it counts matches, not player rows: 20 matches of four
// players give 80 rows. The outer order keeps the rows of one match adjacent, which the grouping
// loop depends on.
Reply Matches::history(const User& user, const std::string& game) {
    auto conn = s_.db.acquire();
    // One query for the user's recent matches with every player of each.
    Rows rows = conn->query(
        "SELECT m.match_id, m.entry_fee, m.created_at, m.result, m.mode, p.user_id, p.place, "
        "u.name "
        "FROM matches m JOIN match_players p ON p.match_id = m.match_id "
        "JOIN users u ON u.id = p.user_id "
        "WHERE m.match_id IN (SELECT match_id FROM match_players WHERE user_id = ? AND game = ? "
        "ORDER BY created_at DESC, match_id LIMIT ?) "
        "ORDER BY m.created_at DESC, m.match_id, p.place",
        {std::to_string(user.id), game, std::to_string(s_.settings.limits.historyRows)});
    Reply r;
    r.data = json::array();
    const std::string self = std::to_string(user.id);
    size_t i = 0;
    while (i < rows.size()) {
        const std::string matchId = rows[i][0];
        json row = {{"room_id", matchId},
                    {"join_fee", rows[i][1]},
                    {"date", formatTime(std::stoll(rows[i][2]), s_.settings.timezoneOffsetMinutes)},
                    {"opponent", ""},
                    {"winner_player", ""},
                    {"mode", rows[i][4]}};
        std::string opponents;
        const bool win = rows[i][3] == "WIN";
        // Takes all rows of the current match and leaves i at the first row of the next. The first
        // pass always matches, so the outer loop moves forward each time. Rows of matches A, A, B
        // become two entries.
        for (; i < rows.size() && rows[i][0] == matchId; ++i) {
            // Holds the winner's user id, not the name, and stays empty for a draw.
            if (win && rows[i][6] == "1") row["winner_player"] = rows[i][5];
            // For user 7 with rows 7, 9 named "A" and 12 named "B", this builds "A, B".
            if (rows[i][5] != self) opponents += (opponents.empty() ? "" : ", ") + rows[i][7];
        }
        // Nobody but the user was recorded for this match.
        if (opponents.empty()) opponents = "Computer";
        row["opponent"] = opponents;
        r.data.push_back(std::move(row));
    }
    return r;
}

// Newest first by ledger id. The filter on amount keeps out zero and negative entries of the same
// kinds.
Reply Matches::rewardHistory(const User& user) {
    auto conn = s_.db.acquire();
    Rows rows = conn->query(
        "SELECT kind, note, amount, created_at FROM ledger WHERE user_id = ? "
        "AND kind IN ('PAY_PRIZE', 'REFERRAL') AND amount > 0 ORDER BY id DESC LIMIT ?",
        {std::to_string(user.id), std::to_string(s_.settings.limits.historyRows)});
    Reply r;
    r.data = json::array();
    for (const Row& row : rows) {
        // The query admits two kinds, so whatever is not PAY_PRIZE is a referral and this default
        // holds.
        std::string title = "Referral bonus";
        if (row[0] == "PAY_PRIZE")
            title = row[1] == "snakes" ? "Snakes & Ladders prize" : "Ludo prize";
        r.data.push_back(
            {{"title", title},
             {"date", formatTime(std::stoll(row[3]), s_.settings.timezoneOffsetMinutes)},
             {"prize", row[2]}});
    }
    return r;
}

// Groups by user id, so players with the same name stay apart. Ties on prize money go to the
// player with more matches, then to the lower id: 500 won in 5 matches ranks above 500 won in 3.
Reply Matches::leaderBoard() {
    auto conn = s_.db.acquire();
    Rows rows = conn->query(
        "SELECT u.name, COUNT(*), SUM(p.prize), MAX(p.created_at) FROM match_players p "
        "JOIN users u ON u.id = p.user_id JOIN matches m ON m.match_id = p.match_id "
        "WHERE m.mode <> 'Practice' GROUP BY p.user_id, u.name "
        "ORDER BY SUM(p.prize) DESC, COUNT(*) DESC, p.user_id LIMIT ?",
        {std::to_string(s_.settings.limits.leaderboardRows)});
    // Kept for the whole loop, so all ranks read their prize from the same configuration.
    auto config = s_.service.current();
    Reply r;
    r.data = json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        std::string date = formatTime(std::stoll(row[3]), s_.settings.timezoneOffsetMinutes);
        // The configured prize goes by position: with three prizes, the fourth row and later ones
        // show "0". The date is that of the player's latest counted match.
        r.data.push_back(
            {{"name", row[0]},
             {"game_count", row[1]},
             {"win_amount", row[2]},
             {"prize", i < config->leaderBoardPrizes.size() ? config->leaderBoardPrizes[i] : "0"},
             {"date", date.substr(0, 10)}});
    }
    return r;
}

// Same ranking as leaderBoard, limited to rows from the start of the current day in the configured
// time zone. A match recorded exactly at that start counts.
Reply Matches::todayLeaderBoard() {
    const int offset = s_.settings.timezoneOffsetMinutes;
    const int64_t start = dayStart(s_.now(), offset);
    auto conn = s_.db.acquire();
    Rows rows = conn->query(
        "SELECT u.name, COUNT(*), SUM(p.prize) FROM match_players p "
        "JOIN users u ON u.id = p.user_id JOIN matches m ON m.match_id = p.match_id "
        "WHERE p.created_at >= ? AND m.mode <> 'Practice' GROUP BY p.user_id, u.name "
        "ORDER BY SUM(p.prize) DESC, COUNT(*) DESC, p.user_id LIMIT ?",
        {std::to_string(start), std::to_string(s_.settings.limits.leaderboardRows)});
    Reply r;
    r.data = json::array();
    const std::string today = formatTime(start, offset).substr(0, 10);
    for (const Row& row : rows)
        r.data.push_back(
            {{"winner_name", row[0]}, {"total", row[1]}, {"winning", row[2]}, {"date", today}});
    return r;
}

// The inner query gives one row per match with a won flag and the number of recorded players. Wins
// at tables of two, three and four seats give 3, 1 and 1: the three-seat win counts in the total
// only. The outer aggregate yields one row even without matches, so rows[0] exists and COALESCE
// turns its empty sums into 0.
Reply Matches::gameProfile(const User& user) {
    auto conn = s_.db.acquire();
    // Practice tables against the computer are left out, as on the leaderboards.
    Rows rows = conn->query(
        "SELECT COUNT(*), COALESCE(SUM(w.won), 0), COALESCE(SUM(CASE WHEN w.seats = 2 THEN w.won "
        "ELSE 0 END), 0), COALESCE(SUM(CASE WHEN w.seats = 4 THEN w.won ELSE 0 END), 0) FROM "
        "(SELECT CASE WHEN p.place = 1 AND m.result = 'WIN' THEN 1 ELSE 0 END AS won, "
        "(SELECT COUNT(*) FROM match_players q WHERE q.match_id = p.match_id) AS seats "
        "FROM match_players p JOIN matches m ON m.match_id = p.match_id "
        "WHERE p.user_id = ? AND m.mode <> 'Practice') w",
        {std::to_string(user.id)});
    Reply r;
    r.data = {{"NAME", user.name},
              {"PIC", user.image},
              {"COIN", std::to_string(user.coin)},
              {"TOTAL_GAME", rows[0][0]},
              {"WON_GAME", rows[0][1]},
              {"TWO_PLAYER_WON", rows[0][2]},
              {"FOUR_PLAYER_WON", rows[0][3]}};
    return r;
}

// Returns matches first, wins second. Unlike gameProfile it counts Practice matches too, so the
// two totals can differ for one player. The aggregate has no GROUP BY, so there is a row to read
// even for a new user.
std::pair<int64_t, int64_t> Matches::stats(int64_t userId, const std::string& game) {
    auto conn = s_.db.acquire();
    Rows rows = conn->query(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN p.place = 1 AND m.result = 'WIN' THEN 1 ELSE 0 "
        "END), 0) FROM match_players p JOIN matches m ON m.match_id = p.match_id "
        "WHERE p.user_id = ? AND p.game = ?",
        {std::to_string(userId), game});
    return {std::stoll(rows[0][0]), std::stoll(rows[0][1])};
}

}  // namespace kelvora::api
