// The storage layer both backends share: placeholders, rollback on failure, NULL as "".
#include "Database.h"

#include <atomic>
#include <thread>

#include "BackendTest.h"
#include "PostgresConnection.h"

using namespace kelvora::api;
using namespace kelvora::api::test;

namespace {

// A question mark counts only outside single-quoted literals and double-quoted identifiers, and
// the numbers run over the replaced ones alone: in the third case the quoted mark is passed over,
// so the second becomes $1, not $2. The doubled quote in the last case must not end the literal
// early, or the mark after it would be numbered.
TEST(Placeholders, AreNumberedOutsideQuotesOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"SELECT ?", "SELECT $1"},
        {"a = ? AND b = ?", "a = $1 AND b = $2"},
        {"x = '?' AND y = ?", "x = '?' AND y = $1"},
        {"\"we?ird\" = ?", "\"we?ird\" = $1"},
        {"'it''s ?' || ?", "'it''s ?' || $1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PostgresConnection::numberPlaceholders(c.in), c.out) << c.in;
}

class Storage : public BackendTest {};

TEST_P(Storage, FailedTransactionsLeaveNothingAndNullReadsEmpty) {
    Database& db = server->server().database();
    db.acquire()->script("CREATE TABLE probe (id BIGINT PRIMARY KEY, note TEXT)");
    // The insert itself succeeds here, so only a rollback triggered by the callback's own
    // exception can remove row 1. That exception must also reach the caller.
    EXPECT_THROW(db.transact(true,
                             [](Connection& c) {
                                 c.query("INSERT INTO probe (id, note) VALUES (1, ?)", {"kept?"});
                                 throw std::runtime_error("fails after the insert");
                             }),
                 std::runtime_error);
    // Here the database raises the error: the second insert repeats primary key 2. The first
    // insert had succeeded and has to vanish with it.
    EXPECT_THROW(db.transact(true,
                             [](Connection& c) {
                                 c.query("INSERT INTO probe (id, note) VALUES (2, NULL)");
                                 c.query("INSERT INTO probe (id, note) VALUES (2, NULL)");
                             }),
                 DbError);
    EXPECT_TRUE(db.acquire()->query("SELECT id FROM probe").empty());
    db.transact(true,
                [](Connection& c) { c.query("INSERT INTO probe (id, note) VALUES (3, NULL)"); });
    Rows rows = db.acquire()->query("SELECT id, note FROM probe");
    ASSERT_EQ(rows.size(), 1u);
    // Column values arrive as text, so the BIGINT 3 reads as "3", and a NULL note can't be told
    // from an empty one.
    EXPECT_EQ(rows[0], (Row{"3", ""}));
}

TEST_P(Storage, WritesCommittedTogetherStayApartWhenOneFails) {
    // The server commits many requests' writes at once: a job that fails takes back its own
    // writes only, and every caller learns its own outcome. The owners spread the jobs over
    // the commit threads.
    Database& db = server->server().database();
    db.acquire()->script("CREATE TABLE probe (id BIGINT PRIMARY KEY, note TEXT)");
    constexpr int kThreads = 24;
    std::vector<std::thread> threads;
    std::atomic<int> ok{0}, refused{0};
    // Of the indexes 0 to 23, the eight multiples of three throw after their insert, which leaves
    // sixteen rows.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            try {
                int64_t seen = db.transactFor({i % 5}, [&](Connection& c) {
                    c.query("INSERT INTO probe (id, note) VALUES (?, 'x')", {std::to_string(i)});
                    if (i % 3 == 0) throw std::runtime_error("refused");
                    // The count includes the job's own uncommitted row, so it is at least 1; how
                    // many other rows it sees depends on timing.
                    return std::stoll(c.query("SELECT COUNT(*) FROM probe")[0][0]);
                });
                EXPECT_GE(seen, 1);
                ++ok;
            } catch (const std::runtime_error&) {
                ++refused;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, kThreads - kThreads / 3);
    EXPECT_EQ(refused, kThreads / 3);
    Rows rows = db.acquire()->query("SELECT id FROM probe ORDER BY id");
    ASSERT_EQ(static_cast<int>(rows.size()), kThreads - kThreads / 3);
    // The right number of rows is not enough: a surviving multiple of three would mean that a
    // refused job's row was kept in place of a good one.
    for (const Row& r : rows) EXPECT_NE(std::stoi(r[0]) % 3, 0) << r[0];
}

KELVORA_ON_BOTH_BACKENDS(Storage);

}  // namespace
