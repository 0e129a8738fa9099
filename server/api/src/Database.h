// Storage behind one interface: SQL connections (SQLite or PostgreSQL) from a small pool.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvora::api {

// One result row; SQL NULL reads as "".
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;
using Params = std::vector<std::string>;
// The players (user ids) whose rows a write transaction changes.
using Owners = std::vector<int64_t>;

// A failed statement. `retryable` marks lock, serialization and unique-key races that a fresh
// attempt of the whole transaction may resolve.
class DbError : public std::runtime_error {
  public:
    DbError(const std::string& what, bool retryable, bool uniqueViolation = false)
        : std::runtime_error(what), retryable_(retryable), unique_(uniqueViolation) {}
    bool retryable() const { return retryable_; }
    bool uniqueViolation() const { return unique_; }

  private:
    bool retryable_;
    bool unique_;
};

// One database session, used by one thread at a time. SQL uses '?' placeholders in both
// dialects; prepared statements are cached per connection.
class Connection {
  public:
    virtual ~Connection() = default;
    virtual Rows query(const std::string& sql, const Params& params = {}) = 0;
    // Starts a transaction; `write` takes the write lock up front where the engine needs that.
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Runs a multi-statement script without parameters (schema set-up).
    virtual void script(const std::string& sql) = 0;
    // False after a failure that leaves the session unusable.
    virtual bool healthy() const { return true; }
    // Whether the session speaks PostgreSQL's dialect (for the few statements that take one
    // round trip there instead of several).
    virtual bool postgres() const { return false; }
};

// A source of connections with a pool of idle ones.
class Database {
  public:
    // `where` is a postgresql:// URL or, for SQLite, the path of the database file.
    // `sqliteSynchronous` is the SQLite synchronous mode ("FULL" or "NORMAL").
    static std::unique_ptr<Database> open(const std::string& where,
                                          const std::string& sqliteSynchronous = "FULL");
    virtual ~Database();

    virtual bool postgres() const = 0;
    // Housekeeping a server runs about once a second, off the request path.
    virtual void maintain() {}

    // Caps the connections open at once (0: no cap); an acquire beyond it waits for a lease
    // to end. Keeps PostgreSQL's backends near the number of cores instead of one per thread.
    void setMaxConnections(size_t max);

    // Takes the row locks of a batch's owners, in ascending id order, before any of its jobs
    // runs. Every batch of every process locks in that one order, so no two can deadlock.
    using OwnerLock = std::function<void(Connection&, const Owners&)>;

    // From now on, write transactions of many threads run one after another inside one
    // database transaction with one commit (one sync), on threads of their own; each caller
    // returns only after the commit that holds its work. `maxBatch` bounds one commit.
    // `committers` threads share the work by owner (a player's writes always go to the same
    // one, in order); transactions without owners go to the first. On PostgreSQL only
    // transactions with owners are batched, each batch first taking `lockOwners`; the others
    // run as transactions of their own, as with group commit off, since rows they lock in
    // the middle of a batch could close a cycle with another batch's locks.
    void startGroupCommit(size_t maxBatch, size_t committers = 1, OwnerLock lockOwners = {});
    // Ends the commit threads after the work queued so far; derived classes call it first in
    // their destructors.
    void stopGroupCommit();

    // A pooled connection, returned to the pool when the lease ends.
    class Lease {
      public:
        Lease(Database& db, std::unique_ptr<Connection> conn) : db_(&db), conn_(std::move(conn)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        Connection& operator*() const { return *conn_; }
        Connection* operator->() const { return conn_.get(); }

      private:
        Database* db_;
        std::unique_ptr<Connection> conn_;
    };
    Lease acquire();

    // Runs `work` inside a transaction, retrying a few times when it fails on a race. `work`
    // may run more than once and must touch nothing but the connection and its own results.
    template <typename F>
    auto transact(bool write, F&& work) -> decltype(work(std::declval<Connection&>())) {
        return run(write, nullptr, std::forward<F>(work));
    }

    // A write transaction that changes rows of `owners` only (their user rows and the rows
    // that belong to them: orders, payouts, ledger rows, sessions) or rows it creates. Such
    // transactions are batched with their owners' rows locked first.
    template <typename F>
    auto transactFor(const Owners& owners, F&& work)
        -> decltype(work(std::declval<Connection&>())) {
        return run(true, &owners, std::forward<F>(work));
    }

  protected:
    virtual std::unique_ptr<Connection> connect() = 0;
    // Writers of one process queue here instead of in SQLite's sleeping busy handler, which
    // lets a waiting writer starve while others commit; null where the engine queues fairly.
    virtual std::mutex* writerQueue() { return nullptr; }

  private:
    template <typename F>
    auto run(bool write, const Owners* owners, F&& work)
        -> decltype(work(std::declval<Connection&>()));

    struct GroupCommit;
    // Whether a write with these owners (null: none declared) joins a group commit.
    bool batched(const Owners* owners) const;
    // Runs `job` in the next group commit; rethrows what the job threw.
    void commitInGroup(const std::function<void(Connection&)>& job, const Owners& owners);

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    size_t open_ = 0;
    size_t maxConnections_ = 0;
    std::unique_ptr<GroupCommit> group_;
};

template <typename F>
auto Database::run(bool write, const Owners* owners, F&& work)
    -> decltype(work(std::declval<Connection&>())) {
    using Result = decltype(work(std::declval<Connection&>()));
    if (write && batched(owners)) {
        static const Owners kNone;
        const Owners& who = owners ? *owners : kNone;
        if constexpr (std::is_void_v<Result>) {
            commitInGroup([&](Connection& conn) { work(conn); }, who);
            return;
        } else {
            std::optional<Result> result;
            commitInGroup([&](Connection& conn) { result.emplace(work(conn)); }, who);
            return std::move(*result);
        }
    }
    for (int attempt = 1;; ++attempt) {
        std::unique_lock<std::mutex> queued;
        if (std::mutex* queue = write ? writerQueue() : nullptr) queued = std::unique_lock(*queue);
        Lease conn = acquire();
        conn->begin(write);
        try {
            if constexpr (std::is_void_v<decltype(work(*conn))>) {
                work(*conn);
                conn->commit();
                return;
            } else {
                auto result = work(*conn);
                conn->commit();
                return result;
            }
        } catch (const DbError& e) {
            try {
                conn->rollback();
            } catch (...) {
            }
            if (!e.retryable() || attempt >= 5) throw;
        } catch (...) {
            try {
                conn->rollback();
            } catch (...) {
            }
            throw;
        }
    }
}

}  // namespace kelvora::api
