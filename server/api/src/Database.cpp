#include "Database.h"

#include <algorithm>
#include <deque>
#include <semaphore>
#include <thread>

#include "PostgresConnection.h"
#include "SqliteConnection.h"

namespace kelvora::api {

namespace {

class SqliteDatabase : public Database {
  public:
    SqliteDatabase(std::string path, std::string synchronous)
        : path_(std::move(path)), synchronous_(std::move(synchronous)) {}
    ~SqliteDatabase() override { stopGroupCommit(); }
    bool postgres() const override { return false; }
    // Moves committed pages from the WAL into the database file off the request path, so
    // that no commit has to do it (PASSIVE: never waits for readers or writers).
    void maintain() override { acquire()->query("PRAGMA wal_checkpoint(PASSIVE)"); }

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
    ~PostgresDatabase() override { stopGroupCommit(); }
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

Database::~Database() = default;

void Database::setMaxConnections(size_t max) {
    std::lock_guard lock(mutex_);
    maxConnections_ = max;
}

Database::Lease Database::acquire() {
    {
        std::unique_lock lock(mutex_);
        returned_.wait(
            lock, [&] { return !idle_.empty() || !maxConnections_ || open_ < maxConnections_; });
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(conn));
        }
        ++open_;
    }
    try {
        return Lease(*this, connect());
    } catch (...) {
        std::lock_guard lock(mutex_);
        --open_;
        returned_.notify_one();
        throw;
    }
}

Database::Lease::~Lease() {
    if (!conn_ || !db_) return;
    std::lock_guard lock(db_->mutex_);
    if (conn_->healthy())
        db_->idle_.push_back(std::move(conn_));
    else
        --db_->open_;  // dropped; the next acquire opens a fresh session
    db_->returned_.notify_one();
}

// Writer threads, each with its own queue and connection. Callers wait on their own entry; a
// writer takes every entry queued while its previous commit ran, so the batch grows with the
// load by itself.
struct Database::GroupCommit {
    struct Entry {
        const std::function<void(Connection&)>* job;
        const Owners* owners;
        std::exception_ptr error;
        int retries = 0;
        std::binary_semaphore done{0};  // each caller is woken alone, not the whole queue
    };

    struct Writer {
        std::mutex mutex;
        std::condition_variable queued;
        std::deque<Entry*> queue;
        bool stopping = false;
        std::thread thread;
    };

    Database& db;
    size_t maxBatch;
    OwnerLock lockOwners;
    std::vector<std::unique_ptr<Writer>> writers;

    GroupCommit(Database& db, size_t maxBatch, size_t count, OwnerLock lock)
        : db(db), maxBatch(std::max<size_t>(1, maxBatch)), lockOwners(std::move(lock)) {
        for (size_t i = 0; i < std::max<size_t>(1, count); ++i)
            writers.push_back(std::make_unique<Writer>());
        for (auto& writer : writers) {
            std::shared_ptr<Connection> conn = db.connect();
            writer->thread = std::thread([this, &w = *writer, conn]() mutable { run(w, conn); });
        }
    }

    // The writer of a transaction: always the same one for the same (first) owner.
    Writer& writerFor(const Owners& owners) {
        if (owners.empty()) return *writers[0];
        const auto first = static_cast<uint64_t>(*std::min_element(owners.begin(), owners.end()));
        return *writers[first % writers.size()];
    }

    // A connection committing batch after batch.
    void run(Writer& w, std::shared_ptr<Connection> conn) {
        for (;;) {
            std::vector<Entry*> batch;
            {
                std::unique_lock lock(w.mutex);
                w.queued.wait(lock, [&] { return w.stopping || !w.queue.empty(); });
                if (w.queue.empty()) return;
                while (!w.queue.empty() && batch.size() < maxBatch) {
                    batch.push_back(w.queue.front());
                    w.queue.pop_front();
                }
            }
            commit(conn, batch);
            for (Entry* e : batch) e->done.release();
        }
    }

    static bool retryable(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const DbError& e) {
            return e.retryable();
        } catch (...) {
            return false;
        }
    }

    static void rollback(Connection& conn) {
        try {
            conn.rollback();
        } catch (...) {
        }
    }

    // Locks the rows of every owner in the batch, lowest id first.
    void lockBatch(Connection& conn, const std::vector<Entry*>& todo) {
        if (!lockOwners) return;
        Owners all;
        for (const Entry* e : todo) all.insert(all.end(), e->owners->begin(), e->owners->end());
        if (all.empty()) return;
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        lockOwners(conn, all);
    }

    // Runs the batch's jobs in one transaction. A job that throws is rolled back with the
    // rest and answered with its error (or tried again, when the error was a race), and the
    // others run again without it: what commits is as if each job had run alone, in order.
    void commit(std::shared_ptr<Connection>& conn, std::vector<Entry*> todo) {
        for (int failures = 0; !todo.empty();) {
            std::exception_ptr whole;
            try {
                if (!conn || !conn->healthy()) conn = db.connect();
                conn->begin(true);
                lockBatch(*conn, todo);
                size_t i = 0;
                for (; i < todo.size(); ++i) {
                    try {
                        (*todo[i]->job)(*conn);
                    } catch (...) {
                        todo[i]->error = std::current_exception();
                        break;
                    }
                }
                if (i < todo.size()) {
                    rollback(*conn);
                    Entry* failed = todo[i];
                    if (retryable(failed->error) && ++failed->retries < 5)
                        failed->error = nullptr;  // stays in the batch and runs again
                    else
                        todo.erase(todo.begin() + static_cast<long>(i));
                    continue;
                }
                conn->commit();
                return;
            } catch (...) {
                whole = std::current_exception();
            }
            // BEGIN, the locks or COMMIT failed: the whole batch is retried a few times, then
            // refused.
            if (conn) rollback(*conn);
            if (retryable(whole) && ++failures < 5) continue;
            for (Entry* e : todo) e->error = whole;
            return;
        }
    }

    void stop() {
        for (auto& w : writers) {
            {
                std::lock_guard lock(w->mutex);
                w->stopping = true;
            }
            w->queued.notify_all();
        }
        for (auto& w : writers)
            if (w->thread.joinable()) w->thread.join();
    }
};

void Database::startGroupCommit(size_t maxBatch, size_t committers, OwnerLock lockOwners) {
    if (!group_)
        group_ = std::make_unique<GroupCommit>(*this, maxBatch, committers, std::move(lockOwners));
}

void Database::stopGroupCommit() {
    if (group_) group_->stop();
    group_.reset();
}

bool Database::batched(const Owners* owners) const {
    return group_ && (owners || !postgres());
}

void Database::commitInGroup(const std::function<void(Connection&)>& job, const Owners& owners) {
    GroupCommit::Writer& w = group_->writerFor(owners);
    GroupCommit::Entry entry{&job, &owners, nullptr};
    {
        std::lock_guard lock(w.mutex);
        if (w.stopping) throw DbError("the server is stopping", false);
        w.queue.push_back(&entry);
    }
    w.queued.notify_one();
    entry.done.acquire();
    if (entry.error) std::rethrow_exception(entry.error);
}

}  // namespace kelvora::api
