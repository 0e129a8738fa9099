#include "Ledger.h"

namespace kelvora::api {

std::optional<Booking> Ledger::find(Connection& conn, int64_t userId, const std::string& kind,
                                    const std::string& ref) {
    Rows rows = conn.query(
        "SELECT balance_after, amount FROM ledger WHERE kind = ? AND ref = ? AND user_id = ?",
        {kind, ref, std::to_string(userId)});
    if (rows.empty()) return std::nullopt;
    Booking b;
    b.done = true;
    b.repeated = true;
    b.balance = std::stoll(rows[0][0]);
    b.amount = std::stoll(rows[0][1]);
    return b;
}

namespace {

// PostgreSQL does the look-up, the conditional balance change and the ledger row in one
// statement, one round trip instead of three; the unique index still refuses a second row.
// Answers (balance_after, amount, repeated) or nothing when the balance does not cover it.
const char* kBookInOneStatement =
    "WITH prev AS (SELECT balance_after, amount FROM ledger WHERE kind = ? AND ref = ? AND "
    "user_id = CAST(? AS BIGINT)), "
    "changed AS (UPDATE users SET coin = coin + CAST(? AS BIGINT) WHERE id = CAST(? AS BIGINT) "
    "AND coin + CAST(? AS BIGINT) >= 0 AND NOT EXISTS (SELECT 1 FROM prev) RETURNING coin), "
    "added AS (INSERT INTO ledger (user_id, amount, kind, ref, balance_after, note, created_at) "
    "SELECT CAST(? AS BIGINT), CAST(? AS BIGINT), ?, ?, coin, ?, CAST(? AS BIGINT) FROM changed "
    "RETURNING balance_after, amount) "
    "SELECT balance_after, amount, 1 FROM prev UNION ALL SELECT balance_after, amount, 0 FROM "
    "added";

}  // namespace

void Ledger::lockPlayers(Connection& conn, const Owners& players) {
    if (!conn.postgres() || players.empty()) return;
    std::string ids = "{";
    for (int64_t id : players) ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
    ids += "}";
    // NO KEY UPDATE is the lock a balance change takes; rows are locked in the sort order.
    conn.query(
        "SELECT id FROM users WHERE id = ANY(CAST(? AS BIGINT[])) ORDER BY id FOR NO KEY UPDATE",
        {ids});
}

Booking Ledger::book(Connection& conn, int64_t userId, int64_t delta, const std::string& kind,
                     const std::string& ref, const std::string& note, int64_t now) {
    if (conn.postgres()) {
        const std::string id = std::to_string(userId), amount = std::to_string(delta);
        Rows rows = conn.query(kBookInOneStatement, {kind, ref, id, amount, id, amount, id, amount,
                                                     kind, ref, note, std::to_string(now)});
        if (rows.empty()) return Booking{};
        Booking b;
        b.done = true;
        b.repeated = rows[0][2] == "1";
        b.balance = std::stoll(rows[0][0]);
        b.amount = std::stoll(rows[0][1]);
        return b;
    }
    if (auto previous = find(conn, userId, kind, ref)) return *previous;
    return bookNew(conn, userId, delta, kind, ref, note, now);
}

Booking Ledger::bookNew(Connection& conn, int64_t userId, int64_t delta, const std::string& kind,
                        const std::string& ref, const std::string& note, int64_t now) {
    if (conn.postgres()) return book(conn, userId, delta, kind, ref, note, now);  // one trip
    const std::string id = std::to_string(userId), amount = std::to_string(delta);
    // The condition keeps balances from going negative even under concurrent debits.
    Rows rows = conn.query(
        "UPDATE users SET coin = coin + CAST(? AS BIGINT) "
        "WHERE id = ? AND coin + CAST(? AS BIGINT) >= 0 RETURNING coin",
        {amount, id, amount});
    if (rows.empty()) return Booking{};
    Booking b;
    b.done = true;
    b.balance = std::stoll(rows[0][0]);
    b.amount = delta;
    conn.query(
        "INSERT INTO ledger (user_id, amount, kind, ref, balance_after, note, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {id, amount, kind, ref, std::to_string(b.balance), note, std::to_string(now)});
    return b;
}

}  // namespace kelvora::api
