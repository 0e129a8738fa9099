/*
 * Moves coins in and out of a user's balance along two status columns: an order goes from 0 to 1
 * (paid) or 2 (cancelled), a payout from 0 to 1 (approved) or 2 (rejected). Each of these moves is
 * an UPDATE that requires status 0, so a repeated call finds no row and books nothing. Coins
 * change in the same transaction as the status they belong to. A payout takes its coins when it is
 * requested and gives them back on rejection. PostgreSQL does a payment or a payout request in one
 * statement, SQLite in several.
 */
#include "Wallet.h"

#include "Ledger.h"

namespace kelvora::api {

namespace {

using json = nlohmann::ordered_json;

// On PostgreSQL a payment moves the order out of "open", credits its coins and writes the
// ledger row in one statement: one round trip instead of two. It answers how many rows it
// booked and the order's status from before ("" for an unknown order).
const char* kPayInOneStatement =
    "WITH paid AS (UPDATE orders SET status = 1, updated_at = CAST(? AS BIGINT) "
    "WHERE id = ? AND status = 0 RETURNING user_id, amount), "
    "changed AS (UPDATE users SET coin = coin + paid.amount FROM paid "
    "WHERE users.id = paid.user_id RETURNING users.id, users.coin, paid.amount), "
    "added AS (INSERT INTO ledger (user_id, amount, kind, ref, balance_after, note, created_at) "
    "SELECT id, amount, 'PAYMENT', ?, coin, '', CAST(? AS BIGINT) FROM changed RETURNING id) "
    "SELECT (SELECT COUNT(*) FROM added), (SELECT status FROM orders WHERE id = ?)";

// The same for a payout: the details are saved and the coins held only when the balance
// covers them, the payout and its ledger row are written, all in one statement. `saveDetails`
// is the SET list of the transfer type; nothing comes back when the balance is short.
std::string payoutInOneStatement(const char* saveDetails) {
    // Each step feeds on the rows of the one before: when the balance is short, `saved` is empty,
    // so neither a payout nor a ledger row follows. `saveDetails` is pasted into the SQL and must
    // therefore be fixed text. Its own placeholders come first, so its values must lead the
    // parameter list.
    return std::string("WITH saved AS (UPDATE users SET ") + saveDetails +
           ", coin = coin - CAST(? AS BIGINT) WHERE id = CAST(? AS BIGINT) AND coin >= CAST(? AS "
           "BIGINT) RETURNING id, coin), "
           "created AS (INSERT INTO payouts (user_id, amount, transfer_type, name, number, ifsc, "
           "mobile, created_at) SELECT id, CAST(? AS BIGINT), ?, ?, ?, ?, ?, CAST(? AS BIGINT) "
           "FROM saved RETURNING id, user_id, amount), "
           "added AS (INSERT INTO ledger (user_id, amount, kind, ref, balance_after, note, "
           "created_at) SELECT created.user_id, -created.amount, 'PAYOUT', CAST(created.id AS "
           "TEXT), saved.coin, '', CAST(? AS BIGINT) FROM created, saved "
           "RETURNING ref, balance_after) "
           "SELECT ref, balance_after FROM added";
}

}  // namespace

// Opens an order with status 0 and leaves the balance alone; the coins come with pay().
Reply Wallet::makePaymentRequest(const User& user, const common::Form& f) {
    const Limits& limits = s_.settings.limits;
    auto amount = parseWhole(f.get("coin"));
    // Both limits are themselves allowed: with the defaults, 10 and 100000 pass while 9 and 100001
    // are refused.
    if (!amount || *amount < limits.minPayment || *amount > limits.maxPayment)
        return Reply::fail("INVALID", "Please enter an amount from " +
                                          std::to_string(limits.minPayment) + " to " +
                                          std::to_string(limits.maxPayment) + " coins.");
    const std::string id = randomHex(16);
    const std::string now = std::to_string(s_.now());
    s_.db.transactFor({user.id}, [&](Connection& conn) {
        conn.query(
            "INSERT INTO orders (id, user_id, amount, status, created_at, updated_at) "
            "VALUES (?, ?, ?, 0, ?, ?)",
            {id, std::to_string(user.id), std::to_string(*amount), now, now});
    });
    Reply r = Reply::ok("Your order is open.");
    r.data = json{{"order_id", id}};
    return r;
}

std::optional<Order> Wallet::order(const std::string& id) {
    // An empty id or one longer than 64 bytes is answered as unknown without asking the database.
    if (id.empty() || id.size() > 64) return std::nullopt;
    auto conn = s_.db.acquire();
    Rows rows = conn->query("SELECT id, user_id, amount, status FROM orders WHERE id = ?", {id});
    if (rows.empty()) return std::nullopt;
    return Order{rows[0][0], std::stoll(rows[0][1]), std::stoll(rows[0][2]), std::stoi(rows[0][3])};
}

// pay() and cancel() call this first, because transactFor must be given the user before the
// transaction begins.
std::optional<int64_t> Wallet::orderOwner(const std::string& orderId) {
    if (orderId.empty() || orderId.size() > 64) return std::nullopt;
    auto conn = s_.db.acquire();
    // An order never changes hands, so its owner may be read before the write.
    Rows rows = conn->query("SELECT user_id FROM orders WHERE id = ?", {orderId});
    if (rows.empty()) return std::nullopt;
    return std::stoll(rows[0][0]);
}

// Sets the order to paid and credits its owner in one transaction, so neither can be stored
// without the other. The amount comes from the stored order, not from the caller.
OrderOutcome Wallet::pay(const std::string& orderId) {
    auto owner = orderOwner(orderId);
    if (!owner) return OrderOutcome::NotFound;
    const int64_t now = s_.now();
    return s_.db.transactFor({*owner}, [&](Connection& conn) {
        if (conn.postgres()) {
            const std::string at = std::to_string(now);
            // The values stand for the order's updated_at, its id, the ledger's ref and
            // created_at, and the id for the status read at the end.
            Rows rows = conn.query(kPayInOneStatement, {at, orderId, orderId, at, orderId});
            // The count has to be tested first: the status read in the same statement is the one
            // from before the update, so an order paid just now still shows "0" and would fall
            // through to Cancelled.
            if (rows[0][0] == "1") return OrderOutcome::Paid;
            if (rows[0][1].empty()) return OrderOutcome::NotFound;
            return rows[0][1] == "1" ? OrderOutcome::AlreadyPaid : OrderOutcome::Cancelled;
        }
        // Only the first payment moves the order out of "open", so only it books coins.
        Rows rows = conn.query(
            "UPDATE orders SET status = 1, updated_at = ? WHERE id = ? AND status = 0 "
            "RETURNING user_id, amount",
            {std::to_string(now), orderId});
        // No row means the order is unknown or has already left status 0; the second read tells
        // these apart.
        if (rows.empty()) {
            Rows st = conn.query("SELECT status FROM orders WHERE id = ?", {orderId});
            if (st.empty()) return OrderOutcome::NotFound;
            return st[0][0] == "1" ? OrderOutcome::AlreadyPaid : OrderOutcome::Cancelled;
        }
        // The order left "open" just now, in this transaction: its payment is new.
        Ledger::bookNew(conn, std::stoll(rows[0][0]), std::stoll(rows[0][1]), "PAYMENT", orderId,
                        "", now);
        return OrderOutcome::Paid;
    });
}

// Answers Cancelled both for an order cancelled now and for one cancelled earlier, so a repeated
// call gets the same reply. A paid order stays paid and answers AlreadyPaid.
OrderOutcome Wallet::cancel(const std::string& orderId) {
    auto owner = orderOwner(orderId);
    if (!owner) return OrderOutcome::NotFound;
    return s_.db.transactFor({*owner}, [&](Connection& conn) {
        Rows rows = conn.query(
            "UPDATE orders SET status = 2, updated_at = ? WHERE id = ? AND status = 0 RETURNING id",
            {std::to_string(s_.now()), orderId});
        if (!rows.empty()) return OrderOutcome::Cancelled;
        Rows st = conn.query("SELECT status FROM orders WHERE id = ?", {orderId});
        if (st.empty()) return OrderOutcome::NotFound;
        return st[0][0] == "1" ? OrderOutcome::AlreadyPaid : OrderOutcome::Cancelled;
    });
}

// Checks the amount and the fields of the chosen transfer type first, then saves the details,
// holds the coins and records the payout in one transaction. Every refusal, including a short
// balance, comes back as a failed Reply.
Reply Wallet::requestPayout(const User& user, const common::Form& f) {
    const Limits& limits = s_.settings.limits;
    const std::string& type = f.get("transfer_type");
    auto amount = parseWhole(f.get("amount"));
    if (!amount || *amount <= 0)
        return Reply::fail("INVALID", "Please enter coins you want to redeem.");
    // With the default minimum of 100, a request for 99 stops here and one for 100 goes on. The
    // upper bound is the balance, checked inside the transaction.
    if (*amount < limits.minRedeem)
        return Reply::fail("INVALID",
                           "Minimum withdraw amount is " + std::to_string(limits.minRedeem) + ".");
    // Fields the chosen type does not use stay empty and are stored that way in the payout row.
    std::string name, number, ifsc, mobile;
    // Counts bytes, not characters; exactly 100 still passes.
    auto tooLong = [](const std::string& s) { return s.size() > 100; };
    if (type == "1") {
        name = f.get("name");
        number = f.get("number");
        ifsc = f.get("ifsc");
        if (name.empty() || number.empty() || ifsc.empty() || tooLong(name) || tooLong(number) ||
            tooLong(ifsc))
            return Reply::fail("INVALID", "Please enter the account holder, number and IFSC.");
    } else if (type == "2") {
        mobile = f.get("mobile");
        if (!isMobile(mobile))
            return Reply::fail("INVALID", "Enter paytm registered 10 digit mobile number.");
    } else if (type == "3") {
        // UPI details arrive in the `mobile` field and go to that column of the payout, but to
        // acc_upi on the user. They are free text, so only emptiness and length are checked.
        mobile = f.get("mobile");
        if (mobile.empty() || tooLong(mobile))
            return Reply::fail("INVALID", "Enter your UPI details.");
    } else {
        return Reply::fail("INVALID", "Please choose how you want to be paid.");
    }
    const int64_t now = s_.now();
    const std::string uid = std::to_string(user.id);
    try {
        return s_.db.transactFor({user.id}, [&](Connection& conn) -> Reply {
            // The payout details are saved only when the balance covers the amount; checked
            // first, so that a refusal writes nothing and needs no rollback.
            const char* details = type == "1"   ? "acc_name = ?, acc_number = ?, acc_ifsc = ?"
                                  : type == "2" ? "acc_mobile = ?"
                                                : "acc_upi = ?";
            // These values must follow the order of the placeholders in `details`; both branches
            // append theirs behind them.
            Params params = type == "1" ? Params{name, number, ifsc} : Params{mobile};
            const std::string coins = std::to_string(*amount), at = std::to_string(now);
            const Reply low = Reply::fail("LOW_BALANCE", "You do not have enough coins to redeem.");
            // The coins are held (debited) now and returned if the operator rejects the payout.
            std::string id, balance;
            if (conn.postgres()) {
                // Eleven values follow the details, one per placeholder in payoutInOneStatement:
                // 14 in all for type 1, 12 for types 2 and 3. Coins appear three times, for the
                // debit, the balance check and the payout's amount.
                for (const std::string& p :
                     {coins, uid, coins, coins, type, name, number, ifsc, mobile, at, at})
                    params.push_back(p);
                Rows booked = conn.query(payoutInOneStatement(details), params);
                if (booked.empty()) return low;
                id = booked[0][0];
                balance = booked[0][1];
            } else {
                // This UPDATE only tests the balance and saves the details; the debit comes with
                // the ledger booking below. With 250 coins, a request for 300 matches no row, so
                // the old details stay and the reply is LOW_BALANCE.
                params.push_back(uid);
                params.push_back(coins);
                if (conn.query(std::string("UPDATE users SET ") + details +
                                   " WHERE id = ? AND coin >= CAST(? AS BIGINT) RETURNING id",
                               params)
                        .empty())
                    return low;
                // The payout is inserted before the booking because its new id becomes the ledger
                // row's reference.
                id = conn.query(
                    "INSERT INTO payouts (user_id, amount, transfer_type, name, number, "
                    "ifsc, mobile, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                    "RETURNING id",
                    {uid, coins, type, name, number, ifsc, mobile, at})[0][0];
                Booking b = Ledger::bookNew(conn, user.id, -*amount, "PAYOUT", id, "", now);
                // The details and the payout row are already written here, so the refusal leaves
                // as an exception to have them rolled back; a plain return would commit them.
                if (!b.done) throw Refused{low};
                balance = std::to_string(b.balance);
            }
            Reply r = Reply::ok("Your redeem request is saved and waits for review.");
            r.data = json{{"id", id}, {"coin", balance}};
            return r;
        });
    } catch (const Refused& refused) {
        return refused.reply;
    }
}

// Settles a waiting payout once. Approval changes only the payout row, as its coins were taken at
// the request; rejection also books them back to the user.
std::string Wallet::decidePayout(int64_t payoutId, bool approve, const std::string& remark) {
    const int64_t now = s_.now();
    // Read ahead of the transaction only to learn which user it is for; whether the payout is
    // still waiting is decided by the UPDATE.
    Rows owner = s_.db.acquire()->query("SELECT user_id FROM payouts WHERE id = ?",
                                        {std::to_string(payoutId)});
    if (owner.empty()) return "payout " + std::to_string(payoutId) + " is not waiting for review";
    return s_.db.transactFor({std::stoll(owner[0][0])}, [&](Connection& conn) -> std::string {
        Rows rows = conn.query(
            "UPDATE payouts SET status = ?, remark = ?, decided_at = ? WHERE id = ? AND status = 0 "
            "RETURNING user_id, amount",
            {approve ? "1" : "2", remark, std::to_string(now), std::to_string(payoutId)});
        // The payout exists but was decided before, perhaps since the read above, so no coins
        // move.
        if (rows.empty())
            return "payout " + std::to_string(payoutId) + " is not waiting for review";
        // The amount is stored positive in the payout: a request for 300 was booked as -300 and
        // returns here as +300.
        if (!approve)
            Ledger::book(conn, std::stoll(rows[0][0]), std::stoll(rows[0][1]), "PAYOUT_RETURN",
                         std::to_string(payoutId), remark, now);
        return "";
    });
}

// Lists the newest orders first, up to history_rows. Orders created in the same second are sorted
// by id, so that repeated calls list them alike.
Reply Wallet::paymentHistory(const User& user) {
    auto conn = s_.db.acquire();
    Rows rows = conn->query(
        "SELECT id, amount, created_at, status FROM orders WHERE user_id = ? "
        "ORDER BY created_at DESC, id LIMIT ?",
        {std::to_string(user.id), std::to_string(s_.settings.limits.historyRows)});
    Reply r;
    // Set before the loop so that a user without orders gets an empty list.
    r.data = json::array();
    // Ids, amounts and statuses go out as the text the database returned, not as JSON numbers;
    // only the time is converted, to the service's time zone.
    for (const Row& row : rows)
        r.data.push_back(
            {{"request_id", row[0]},
             {"payed_amount", row[1]},
             {"payment_date", formatTime(std::stoll(row[2]), s_.settings.timezoneOffsetMinutes)},
             {"status", row[3]}});
    return r;
}

// Works like paymentHistory but on payouts, where the higher id comes first within one second.
// Amounts are positive here; only the ledger shows a payout as negative.
Reply Wallet::redeemHistory(const User& user) {
    auto conn = s_.db.acquire();
    Rows rows = conn->query(
        "SELECT id, amount, created_at, status, remark, transfer_type FROM payouts "
        "WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT ?",
        {std::to_string(user.id), std::to_string(s_.settings.limits.historyRows)});
    Reply r;
    r.data = json::array();
    for (const Row& row : rows)
        r.data.push_back(
            {{"id", row[0]},
             {"amount", row[1]},
             {"date", formatTime(std::stoll(row[2]), s_.settings.timezoneOffsetMinutes)},
             {"status", row[3]},
             {"remark", row[4]},
             {"transfer_type", row[5]}});
    return r;
}

}  // namespace kelvora::api
