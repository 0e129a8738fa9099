// A SQLite session in WAL mode with a per-connection prepared statement cache.
#pragma once

#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "Database.h"

namespace kelvora::api {

// One SQLite handle; writers take the lock at BEGIN so that busy waits happen there.
class SqliteConnection : public Connection {
  public:
    SqliteConnection(const std::string& path, const std::string& synchronous);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Rows query(const std::string& sql, const Params& params) override;
    void begin(bool write) override;
    void commit() override;
    void rollback() override;
    void script(const std::string& sql) override;
    // A session still inside a transaction (a failed rollback) is not reused.
    bool healthy() const override { return sqlite3_get_autocommit(db_) != 0; }

  private:
    sqlite3_stmt* statement(const std::string& sql);
    [[noreturn]] void fail(int code, const std::string& what);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace kelvora::api
