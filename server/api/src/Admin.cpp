/*
 * Carries out operator commands given as words, printing results to one stream and errors to
 * another. runAdmin compares the first word with each command in turn and returns an exit status:
 * 0 when done, 1 when the request failed or the audit found differences, 2 for wrong usage.
 * Changes to coins and sessions go through the wallet, Ledger and Accounts rather than through SQL
 * written here. auditLedger stands apart from the command loop and can be called with just a
 * database.
 */
#include "Admin.h"

#include "Accounts.h"
#include "Ledger.h"

namespace kelvora::api {

const char* adminUsage() {
    return "admin commands:\n"
           "  payouts [--all]              list payout requests waiting for review (or all)\n"
           "  approve ID [REMARK]          approve a held payout\n"
           "  reject ID [REMARK]           reject a held payout and return its coins\n"
           "  balance USER                 balance and recent ledger rows (USER: id or mobile)\n"
           "  adjust USER DELTA REASON     book an operator correction (DELTA may be negative)\n"
           "  signout USER                 end every session of the account (all its devices)\n"
           "  audit                        check that every balance equals its ledger sum\n"
           "  config check                 check the service file the server would load\n";
}

// Returns one line per account whose balance differs from its bookings, and nothing when all
// agree. The LEFT JOIN keeps users without bookings, whose sum counts as 0: a balance of 50 with
// no ledger rows is reported as "7: balance 50 != ledger 0" for user 7.
std::vector<std::string> auditLedger(Database& db) {
    auto conn = db.acquire();
    Rows rows = conn->query(
        "SELECT u.id, u.coin, COALESCE(SUM(l.amount), 0) FROM users u "
        "LEFT JOIN ledger l ON l.user_id = u.id GROUP BY u.id, u.coin "
        "HAVING u.coin <> COALESCE(SUM(l.amount), 0)");
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r[0] + ": balance " + r[1] + " != ledger " + r[2]);
    return out;
}

namespace {

// The id is compared as text so that any input is allowed; casting the input to a number instead
// would make the query fail on words.
std::optional<std::string> findUser(Connection& conn, const std::string& who) {
    Rows rows =
        conn.query("SELECT id FROM users WHERE CAST(id AS TEXT) = ? OR mobile = ?", {who, who});
    if (rows.empty()) return std::nullopt;
    return rows[0][0];
}

}  // namespace

int runAdmin(ApiServer& server, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
    Database& db = server.database();
    const std::string cmd = args.empty() ? "" : args[0];
    // A missing argument reads as "", so the commands can test for emptiness without checking the
    // count first.
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    if (cmd == "payouts") {
        bool all = arg(1) == "--all";
        auto conn = db.acquire();
        Rows rows = conn->query(
            std::string("SELECT p.id, p.user_id, u.mobile, p.amount, p.transfer_type, p.name, "
                        "p.number, p.ifsc, p.mobile, p.status, p.remark FROM payouts p "
                        "JOIN users u ON u.id = p.user_id ") +
            (all ? "" : "WHERE p.status = 0 ") + "ORDER BY p.id");
        static const char* kinds[] = {"", "bank", "paytm", "upi"};
        static const char* states[] = {"pending", "approved", "rejected"};
        for (const Row& r : rows) {
            // Type 1 is a bank transfer and shows name, number and IFSC. The others show only the
            // payout's mobile field, and every value besides 1 and 2 is listed as the third kind.
            int kind = r[4] == "1" ? 1 : r[4] == "2" ? 2 : 3;
            out << "#" << r[0] << " user " << r[1] << " (" << r[2] << ") " << r[3] << " coins "
                << kinds[kind] << ": ";
            if (kind == 1)
                out << r[5] << " / " << r[6] << " / " << r[7];
            else
                out << r[8];
            // The remainder keeps the index within the three names; a status of 1 prints
            // "approved".
            out << " [" << states[std::stoi(r[9]) % 3] << "]";
            if (!r[10].empty()) out << " " << r[10];
            out << "\n";
        }
        if (rows.empty()) out << (all ? "no payouts\n" : "no payouts waiting\n");
        return 0;
    }
    if (cmd == "approve" || cmd == "reject") {
        auto id = parseWhole(arg(1));
        if (!id) {
            err << "usage: " << cmd << " ID [REMARK]\n";
            return 2;
        }
        std::string remark = arg(2);
        if (remark.empty()) remark = cmd == "approve" ? "Paid" : "Rejected";
        // An empty string means that the decision was carried out; any other text is the reason it
        // was not, and is shown to the operator.
        std::string error = server.wallet().decidePayout(*id, cmd == "approve", remark);
        if (!error.empty()) {
            err << error << "\n";
            return 1;
        }
        out << "payout " << *id
            << (cmd == "approve" ? " approved\n" : " rejected, coins returned\n");
        return 0;
    }
    if (cmd == "balance") {
        auto conn = db.acquire();
        auto uid = findUser(*conn, arg(1));
        if (!uid) {
            err << "no such user\n";
            return 1;
        }
        // The id was just found on this connection, so the first row is read without testing for
        // an empty result.
        Rows u = conn->query("SELECT name, mobile, coin FROM users WHERE id = ?", {*uid});
        out << "user " << *uid << " " << u[0][0] << " (" << u[0][1] << "): " << u[0][2]
            << " coins\n";
        Rows rows = conn->query(
            "SELECT id, amount, kind, ref, balance_after FROM ledger WHERE user_id = ? "
            "ORDER BY id DESC LIMIT 20",
            {*uid});
        for (const Row& r : rows)
            out << "  #" << r[0] << " " << r[2] << " " << r[1] << " (" << r[3] << ") -> " << r[4]
                << "\n";
        return 0;
    }
    if (cmd == "adjust") {
        const std::string who = arg(1), delta = arg(2), reason = arg(3);
        // The sign is taken off before parsing and put back afterwards: "-50" is parsed as 50 and
        // booked as -50. A reason is required because it is stored with the booking.
        bool negative = !delta.empty() && delta[0] == '-';
        auto amount = parseWhole(negative ? delta.substr(1) : delta);
        if (!amount || reason.empty()) {
            err << "usage: adjust USER DELTA REASON\n";
            return 2;
        }
        int64_t signedAmount = negative ? -*amount : *amount;
        std::optional<Booking> booked;
        std::string uid;
        db.transact(true, [&](Connection& conn) {
            auto found = findUser(conn, who);
            if (!found) return;
            uid = *found;
            // The lookup and the booking share one transaction. The random reference gives each
            // correction its own, so repeating the same amount is a separate booking.
            booked = Ledger::book(conn, std::stoll(uid), signedAmount, "ADMIN", randomHex(8),
                                  reason, systemNow());
        });
        // No booking at all means that the user was not found, whereas a booking that is not done
        // means that the coins did not suffice.
        if (!booked) {
            err << "no such user\n";
            return 1;
        }
        if (!booked->done) {
            err << "the balance does not cover " << delta << "\n";
            return 1;
        }
        out << "user " << uid << " balance " << booked->balance << "\n";
        return 0;
    }
    if (cmd == "signout") {
        if (arg(1).empty()) {
            err << "usage: signout USER\n";
            return 2;
        }
        std::optional<int64_t> ended;
        db.transact(true, [&](Connection& conn) {
            // Cleared on entry so that a result from an earlier run of this callback could not
            // survive if it were run again.
            ended.reset();
            if (auto uid = findUser(conn, arg(1)))
                ended = Accounts::endSessions(conn, std::stoll(*uid));
        });
        // Empty means that no such user exists. A user without open sessions gives 0, which is
        // reported as a success.
        if (!ended) {
            err << "no such user\n";
            return 1;
        }
        out << "user " << arg(1) << ": " << *ended << " sessions ended\n";
        return 0;
    }
    if (cmd == "audit") {
        auto problems = auditLedger(db);
        for (const auto& p : problems) out << p << "\n";
        if (problems.empty()) out << "ledger ok: every balance equals its ledger sum\n";
        // The status lets a script notice a mismatch without reading the output.
        return problems.empty() ? 0 : 1;
    }
    err << adminUsage();
    return 2;
}

}  // namespace kelvora::api
