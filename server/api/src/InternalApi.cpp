#include "InternalApi.h"

#include <iostream>

#include "Ledger.h"

namespace kelvora::api {

namespace {
using json = nlohmann::ordered_json;
bool validGame(const std::string& g) {
    return g == "ludo" || g == "snakes";
}
}  // namespace

InternalApi::InternalApi(Services& services, Accounts& accounts, Matches& matches)
    : s_(services),
      accounts_(accounts),
      matches_(matches),
      serverKeyDigest_(secretDigest(services.settings.serverKey)) {}

Reply InternalApi::handle(const common::Form& f) {
    if (!sameSecret(f.get("server_key"), serverKeyDigest_))
        return Reply::fail("NOT_ALLOWED", "Unknown server.");
    for (const auto& [name, value] : f.fields())
        if (value.size() > s_.settings.limits.maxFieldBytes)
            return Reply::fail("TOO_LARGE", "A field of the request is too long.");
    const std::string& tag = f.get("TAG");
    try {
        if (tag == "VERIFY_TOKEN") return verifyToken(f);
        if (tag == "TAKE_FEE" || tag == "PAY_PRIZE" || tag == "REFUND") return booking(f, tag);
        if (tag == "MATCH_RECORD") return matches_.record(f);
        return Reply::fail("UNKNOWN", "Unknown operation.");
    } catch (const std::exception& e) {
        std::clog << "error in internal " << tag << ": " << e.what() << std::endl;
        return Reply::fail("ERROR", "Internal error.");
    }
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
    if (matchId.empty() || matchId.size() > 100 || !userId || !amount ||
        *amount > s_.settings.limits.maxBookingAmount || !validGame(f.get("game")))
        return Reply::fail("INVALID", "The booking is incomplete.");
    const int64_t now = s_.now();
    return s_.db.transact(true, [&](Connection& conn) -> Reply {
        if (conn.query("SELECT id FROM users WHERE id = ?", {std::to_string(*userId)}).empty())
            return Reply::fail("INVALID", "Unknown player.");
        Booking b;
        if (kind == "TAKE_FEE") {
            b = Ledger::book(conn, *userId, -*amount, kind, matchId, f.get("game"), now);
            if (!b.done) return Reply::fail("LOW_BALANCE", "The balance does not cover the fee.");
        } else if (kind == "REFUND") {
            if (auto previous = Ledger::find(conn, *userId, kind, matchId)) {
                b = *previous;
            } else {
                auto fee = Ledger::find(conn, *userId, "TAKE_FEE", matchId);
                if (!fee) return Reply::fail("NO_FEE", "No fee was taken for this match.");
                // Never refund more than was taken.
                if (*amount > -fee->amount)
                    return Reply::fail("INVALID", "The refund is larger than the fee.");
                b = Ledger::book(conn, *userId, *amount, kind, matchId, f.get("game"), now);
            }
        } else {
            b = Ledger::book(conn, *userId, *amount, kind, matchId, f.get("game"), now);
        }
        Reply r;
        r.data = json{{"coin", std::to_string(b.balance)}};
        return r;
    });
}

}  // namespace kelvora::api
