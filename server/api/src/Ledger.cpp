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

Booking Ledger::book(Connection& conn, int64_t userId, int64_t delta, const std::string& kind,
                     const std::string& ref, const std::string& note, int64_t now) {
    if (auto previous = find(conn, userId, kind, ref)) return *previous;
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
