/*
 * Runs SQL on one SQLite handle, preparing each statement once and keeping it by its text until
 * the connection closes. Parameters are bound as text and columns are read back as text. The
 * handle is opened without SQLite's own mutex, so only one thread at a time may use a connection.
 * Failures leave as DbError, which tells callers whether a retry may help.
 */
#include "SqliteConnection.h"

namespace kelvora::api {

SqliteConnection::SqliteConnection(const std::string& path, const std::string& synchronous) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string what = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // SQLite can return a handle even when opening fails, and the destructor does not run
        // after a throwing constructor, so it is closed here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open " + path + ": " + what, false);
    }
    sqlite3_busy_timeout(db_, 10000);
    std::string sync = synchronous == "NORMAL" ? "NORMAL" : "FULL";
    script("PRAGMA journal_mode=WAL; PRAGMA synchronous=" + sync +
           "; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY;"
           // Checkpoints run in the background (Database::maintain); this is the backstop.
           " PRAGMA wal_autocheckpoint=20000;");
}

SqliteConnection::~SqliteConnection() {
    // The statements go first, because sqlite3_close refuses to close a handle that still has
    // some.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void SqliteConnection::fail(int code, const std::string& what) {
    // The low byte of an extended code is the primary one: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
    // SQLITE_BUSY. The unique check below needs the full code.
    int primary = code & 0xff;
    bool retryable = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    bool unique = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
    throw DbError(what + ": " + sqlite3_errmsg(db_), retryable, unique);
}

sqlite3_stmt* SqliteConnection::statement(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc, "prepare");
    cache_.emplace(sql, stmt);
    return stmt;
}

Rows SqliteConnection::query(const std::string& sql, const Params& params) {
    sqlite3_stmt* stmt = statement(sql);
    // Also runs when a step throws, so that the cached statement holds no lock and no pointer into
    // the caller's parameters afterwards.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{stmt};
    for (size_t i = 0; i < params.size(); ++i) {
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(),
                          static_cast<int>(params[i].size()), SQLITE_STATIC);
    }
    Rows rows;
    int columns = sqlite3_column_count(stmt);
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(sqlite3_extended_errcode(db_), "step");
        Row row(columns);
        for (int c = 0; c < columns; ++c) {
            // A NULL column stays an empty string, so callers cannot tell it from empty text.
            const unsigned char* text = sqlite3_column_text(stmt, c);
            if (text)
                row[c].assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteConnection::begin(bool write) {
    query(write ? "BEGIN IMMEDIATE" : "BEGIN", {});
}

void SqliteConnection::commit() {
    query("COMMIT", {});
}

void SqliteConnection::rollback() {
    // Some errors, a full disk for one, make SQLite roll back by itself; a further ROLLBACK would
    // then fail.
    if (!sqlite3_get_autocommit(db_)) query("ROLLBACK", {});
}

void SqliteConnection::script(const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string what = error ? error : "script failed";
        sqlite3_free(error);
        throw DbError(what, (rc & 0xff) == SQLITE_BUSY);
    }
}

}  // namespace kelvora::api
