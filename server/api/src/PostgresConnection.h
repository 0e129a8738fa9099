// A PostgreSQL session through libpqxx with statements prepared once per connection.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "Database.h"

namespace kelvora::api {

// One PostgreSQL connection; '?' placeholders become $1, $2, ... when prepared.
class PostgresConnection : public Connection {
  public:
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;

    Rows query(const std::string& sql, const Params& params) override;
    void begin(bool write) override;
    void commit() override;
    void rollback() override;
    void script(const std::string& sql) override;
    // Broken sessions and ones still inside a transaction are not reused.
    bool healthy() const override { return healthy_ && !inTransaction_; }
    bool postgres() const override { return true; }

    // Rewrites '?' outside quotes as numbered parameters.
    static std::string numberPlaceholders(const std::string& sql);

  private:
    const std::string& prepared(const std::string& sql);

    struct Session;  // keeps libpqxx out of this header
    std::unique_ptr<Session> session_;
    std::unordered_map<std::string, std::string> names_;
    bool inTransaction_ = false;
    bool healthy_ = true;
};

}  // namespace kelvora::api
