#include "Database.h"

#include "PostgresConnection.h"
#include "SqliteConnection.h"

namespace kelvora::api {

namespace {

class SqliteDatabase : public Database {
  public:
    SqliteDatabase(std::string path, std::string synchronous)
        : path_(std::move(path)), synchronous_(std::move(synchronous)) {}
    bool postgres() const override { return false; }

  protected:
    std::unique_ptr<Connection> connect() override {
        return std::make_unique<SqliteConnection>(path_, synchronous_);
    }

  private:
    std::string path_;
    std::string synchronous_;
};

class PostgresDatabase : public Database {
  public:
    explicit PostgresDatabase(std::string url) : url_(std::move(url)) {}
    bool postgres() const override { return true; }

  protected:
    std::unique_ptr<Connection> connect() override {
        return std::make_unique<PostgresConnection>(url_);
    }

  private:
    std::string url_;
};

}  // namespace

std::unique_ptr<Database> Database::open(const std::string& where,
                                         const std::string& sqliteSynchronous) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresDatabase>(where);
    return std::make_unique<SqliteDatabase>(where, sqliteSynchronous);
}

Database::Lease Database::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    return Lease(*this, connect());
}

Database::Lease::~Lease() {
    if (!conn_ || !db_) return;
    if (!conn_->healthy()) return;  // dropped; the next acquire opens a fresh session
    std::lock_guard lock(db_->mutex_);
    db_->idle_.push_back(std::move(conn_));
}

}  // namespace kelvora::api
