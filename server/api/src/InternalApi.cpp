#include "InternalApi.h"

#include "Ledger.h"

namespace kelvora::api {

namespace {
using json = nlohmann::ordered_json;
bool validGame(const std::string& g) {
    return g == "ludo" || g == "snakes";
}
// How a match's settlement was claimed: "PAY_PRIZE", "REFUND", "TAKEOVER" or "" (not yet).
std::string claimOf(Connection& conn, const std::string& matchId) {
    auto rows = conn.query("SELECT kind FROM match_settlements WHERE match_id = ?", {matchId});
    return rows.empty() ? "" : rows[0][0];
}
}  // namespace

InternalApi::InternalApi(Services& services, Accounts& accounts, Matches& matches)
    : s_(services),
      accounts_(accounts),
      matches_(matches),
      table_({"internal", "server_key", services.settings.serverKey, "Unknown server.",
              "Internal error."},
             services.settings.limits, nullptr) {
    table_.open("VERIFY_TOKEN", [this](const common::Form& f) { return verifyToken(f); });
    for (const char* kind : {"TAKE_FEE", "PAY_PRIZE", "REFUND"})
        table_.open(kind, [this, kind](const common::Form& f) { return booking(f, kind); });
    table_.open("MATCH_RECORD", [this](const common::Form& f) { return matches_.record(f); });
    table_.quick({"VERIFY_TOKEN"});
}

Reply InternalApi::verifyToken(const common::Form& f) {
    const std::string& game = f.get("game");
    if (!validGame(game)) return Reply::fail("INVALID", "Unknown game.");
    auto user = accounts_.authenticate(f.get("token"));
    if (!user) return Reply::fail("NOT_VALID", "Unknown or expired token.");
    auto [played, won] = matches_.stats(user->id, game);
    Reply r;
    r.data = json{{"user_id", std::to_string(user->id)},
                  {"name", user->name},
                  {"image", user->image},
                  {"coin", std::to_string(user->coin)},
                  {"played", std::to_string(played)},
                  {"won", std::to_string(won)}};
    return r;
}

Reply InternalApi::booking(const common::Form& f, const std::string& kind) {
    const std::string& matchId = f.get("match_id");
    auto userId = parseWhole(f.get("user_id"));
    auto amount = parseWhole(f.get("amount"));
    if (matchId.empty() || matchId.size() > 100 || !userId || !validGame(f.get("game")))
        return Reply::fail("INVALID", "The booking is incomplete.");
    // A booking of nothing would still take the (match, player) key and make the real one a
    // repeat that books nothing; so only positive whole numbers are booked.
    if (!amount || *amount <= 0 || *amount > s_.settings.limits.maxBookingAmount)
        return Reply::fail("INVALID", "The amount must be a whole number of coins from 1 to " +
                                          std::to_string(s_.settings.limits.maxBookingAmount) +
                                          ".");
    const int64_t now = s_.now();
    return s_.db.transactFor({*userId}, [&](Connection& conn) -> Reply {
        // Whether the player exists is asked only when a booking did not go through, so the
        // common case costs no extra statement.
        auto unknown = [&] {
            return conn.query("SELECT id FROM users WHERE id = ?", {std::to_string(*userId)})
                .empty();
        };
        const Reply unknownPlayer = Reply::fail("INVALID", "Unknown player.");
        Booking b;
        if (kind == "TAKE_FEE") {
            b = Ledger::book(conn, *userId, -*amount, kind, matchId, f.get("game"), now);
            if (!b.done)
                return unknown()
                           ? unknownPlayer
                           : Reply::fail("LOW_BALANCE", "The balance does not cover the fee.");
        } else if (kind == "REFUND") {
            if (auto previous = Ledger::find(conn, *userId, kind, matchId)) {
                b = *previous;
            } else {
                // A match whose prize is booked has been played out: giving fees back now
                // would pay it twice. The claim row is taken in this transaction, so a prize
                // booked at the same moment for another player waits for it or is seen here.
                // A refund from a node that took over a gone node's match marks the claim
                // "TAKEOVER": the gone node may still be playing it and must not pay it out.
                conn.query(
                    "INSERT INTO match_settlements (match_id, kind) VALUES (?, ?) "
                    "ON CONFLICT (match_id) DO UPDATE SET kind = excluded.kind "
                    "WHERE match_settlements.kind = 'REFUND'",
                    {matchId, f.get("takeover") == "1" ? "TAKEOVER" : "REFUND"});
                if (claimOf(conn, matchId) == "PAY_PRIZE")
                    return Reply::fail("SETTLED", "The match's prize is already booked.");
                auto fee = Ledger::find(conn, *userId, "TAKE_FEE", matchId);
                if (!fee)
                    return unknown() ? unknownPlayer
                                     : Reply::fail("NO_FEE", "No fee was taken for this match.");
                // Never refund more than was taken.
                if (*amount > -fee->amount)
                    return Reply::fail("INVALID", "The refund is larger than the fee.");
                b = Ledger::book(conn, *userId, *amount, kind, matchId, f.get("game"), now);
            }
        } else {
            // A refund before the prize (a joiner who could not pay, a player given the fee
            // back before the start) stays; a takeover's refunds settled the match for good.
            conn.query(
                "INSERT INTO match_settlements (match_id, kind) VALUES (?, 'PAY_PRIZE') "
                "ON CONFLICT (match_id) DO UPDATE SET kind = 'PAY_PRIZE' "
                "WHERE match_settlements.kind <> 'TAKEOVER'",
                {matchId});
            if (claimOf(conn, matchId) == "TAKEOVER")
                return Reply::fail("SETTLED", "The match's fees were already given back.");
            b = Ledger::book(conn, *userId, *amount, kind, matchId, f.get("game"), now);
            if (!b.done) return unknownPlayer;  // a credit fails only for a missing player
        }
        Reply r;
        r.data = json{{"coin", std::to_string(b.balance)}};
        return r;
    });
}

}  // namespace kelvora::api
