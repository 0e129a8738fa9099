/*
 * Runs SQL for the api over one libpqxx connection and returns each result as rows of text.
 * Queries are prepared on first use and reused by their SQL text, while begin, commit and rollback
 * send the transaction statements themselves. Calls to the server go through guarded, which turns
 * library errors into DbError and clears healthy_ when the connection can no longer be relied on.
 */
#include "PostgresConnection.h"

#include <pqxx/pqxx>

namespace kelvora::api {

// conn is declared first because work refers to it: it is built before work and destroyed after
// it.
struct PostgresConnection::Session {
    explicit Session(const std::string& url) : conn(url), work(conn) {}
    pqxx::connection conn;
    pqxx::nontransaction work;
};

namespace {

// Raw statements below are issued through a session-long nontransaction so that BEGIN and
// COMMIT stay in our hands and prepared statements survive across transactions.
template <typename F>
auto guarded(bool& healthy, F&& f) -> decltype(f()) {
    // The specific errors come before sql_error and failure, their bases, which would otherwise
    // catch them first. A plain SQL error leaves healthy as it was; a broken connection or a
    // failure outside SQL clears it.
    try {
        return f();
    } catch (const pqxx::unique_violation& e) {
        throw DbError(e.what(), true, true);
    } catch (const pqxx::serialization_failure& e) {
        throw DbError(e.what(), true);
    } catch (const pqxx::deadlock_detected& e) {
        throw DbError(e.what(), true);
    } catch (const pqxx::broken_connection& e) {
        healthy = false;
        throw DbError(e.what(), false);
    } catch (const pqxx::sql_error& e) {
        throw DbError(e.what(), false);
    } catch (const pqxx::failure& e) {
        healthy = false;
        throw DbError(e.what(), false);
    }
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url) {
    guarded(healthy_, [&] {
        session_ = std::make_unique<Session>(url);
        session_->work.exec("SET client_min_messages TO WARNING");
    });
}

// An exception leaving a destructor would end the process, so errors while closing are dropped.
PostgresConnection::~PostgresConnection() {
    try {
        session_.reset();
    } catch (...) {
    }
}

// Turns each question mark outside quotes into $1, $2 and so on: "a = ? AND b = '?' AND c = ?"
// becomes "a = $1 AND b = '?' AND c = $2". A doubled quote closes and reopens the quoted part, so
// it needs no case of its own.
std::string PostgresConnection::numberPlaceholders(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// Each distinct SQL text adds a statement to the session, so values belong in the parameters. The
// name is stored only after prepare succeeds, so a failed statement is prepared afresh next time.
const std::string& PostgresConnection::prepared(const std::string& sql) {
    auto it = names_.find(sql);
    if (it != names_.end()) return it->second;
    std::string name = "s" + std::to_string(names_.size() + 1);
    session_->conn.prepare(name, numberPlaceholders(sql));
    return names_.emplace(sql, name).first->second;
}

Rows PostgresConnection::query(const std::string& sql, const Params& params) {
    return guarded(healthy_, [&] {
        const std::string& name = prepared(sql);
        pqxx::result result =
            session_->work.exec_prepared(name, pqxx::prepare::make_dynamic_params(params));
        Rows rows;
        rows.reserve(result.size());
        for (const auto& r : result) {
            // Cells start empty and NULL ones are skipped, so callers see NULL and empty text
            // alike.
            Row row(r.size());
            for (size_t c = 0; c < r.size(); ++c)
                if (!r[static_cast<int>(c)].is_null()) row[c] = r[static_cast<int>(c)].c_str();
            rows.push_back(std::move(row));
        }
        return rows;
    });
}

// The flag is set only after BEGIN succeeds; if it throws, rollback has nothing to do. The
// argument is ignored here.
void PostgresConnection::begin(bool) {
    guarded(healthy_, [&] { session_->work.exec("BEGIN"); });
    inTransaction_ = true;
}

// If COMMIT throws, the flag stays set and a following rollback still sends ROLLBACK.
void PostgresConnection::commit() {
    guarded(healthy_, [&] { session_->work.exec("COMMIT"); });
    inTransaction_ = false;
}

void PostgresConnection::rollback() {
    if (!inTransaction_) return;
    guarded(healthy_, [&] { session_->work.exec("ROLLBACK"); });
    inTransaction_ = false;
}

// Sent unprepared, with question marks left as they are, so it takes no parameters.
void PostgresConnection::script(const std::string& sql) {
    guarded(healthy_, [&] { session_->work.exec(sql); });
}

}  // namespace kelvora::api
