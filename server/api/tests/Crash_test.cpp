// The server process killed with SIGKILL during a burst of payments and fee bookings: after a
// restart every answered booking is there, retries book nothing twice, and the ledger adds up.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "Admin.h"
#include "ApiServer.h"
#include "BackendTest.h"
#include "ServerProcess.h"

using namespace kelvora::api;
using namespace kelvora::api::test;

namespace {

// Runs the real server program, lets eight threads pay orders and book fees, kills it in the
// middle and starts it again on the same data. The threads keep two records: what they attempted,
// noted before sending, and what was answered as done. After the restart the answered bookings
// must each be in the database once; then every attempt is repeated, and each must still be booked
// exactly once. Ledger audits and the sum of all balances close the check.
class Crash : public ::testing::TestWithParam<std::string> {};

TEST_P(Crash, KilledDuringPaymentsLosesNothingCommittedAndBooksNothingTwice) {
    if (!TestServer::available(GetParam()))
        GTEST_SKIP() << "PostgreSQL is not installed or its test cluster is not running";
    const std::string dbUrl = GetParam() == "postgres" ? freshPostgresDatabase() : "";
    ProcessConfig dir;
    const std::string config = dir.file(), data = dir.dir() + "/data";
    const Settings& parsed = dir.settings();
    // Chosen once and used again for the restart, so the client's address stays valid.
    const int port = freePort();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    ApiClient client(base, parsed, data + "/otp-outbox.jsonl");

    auto server = std::make_unique<ServerProcess>(config, data, dbUrl, port);
    ASSERT_TRUE(server->up()) << KELVORA_API_BINARY << " did not start";
    std::vector<TestUser> users;
    for (int i = 0; i < 4; ++i) users.push_back(client.signUp("95000000" + std::to_string(10 + i)));
    for (const auto& u : users) client.buyCoins(u, 1000);

    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> orders;  // (order id, user id) attempted
    std::set<std::string> paidAnswered;                       // orders whose page said paid
    std::vector<Fields> fees;                                 // fee bookings attempted
    std::set<std::string> feesAnswered;                       // match ids answered OK
    std::atomic<bool> stop{false};
    std::vector<std::thread> burst;
    for (int t = 0; t < 8; ++t) {
        burst.emplace_back([&, t] {
            // Eight threads share four players: threads 0 and 4 both use the first, so bookings on
            // one balance also run at the same time.
            const TestUser& u = users[t % users.size()];
            for (int i = 0; !stop && i < 2000; ++i) {
                Json order = client.call("MAKE_PAYMENT_REQUEST",
                                         {{"user_id", u.id}, {"coin", "10"}}, u.token);
                // Without an OK there is no order id to follow up, so the thread ends.
                if (order["status"] != "OK") break;
                std::string id = order["data"]["order_id"];
                {
                    // Noted before the payment is sent. If the kill swallows the answer, the order
                    // is still on the list to be retried.
                    std::lock_guard lock(mutex);
                    orders.emplace_back(id, u.id);
                }
                HttpAnswer paid =
                    httpPost(base + "/app/vp3.4/app_payment.php", "order_id=" + id + "&action=pay");
                if (paid.status == 200 &&
                    paid.body.find("Payment successful") != std::string::npos) {
                    std::lock_guard lock(mutex);
                    paidAnswered.insert(id);
                }
                // Thread and round make the match id unique, such as crash-3-17, so a repeated fee
                // can be recognised as the same booking.
                Fields fee = {{"match_id", "crash-" + std::to_string(t) + "-" + std::to_string(i)},
                              {"user_id", u.id},
                              {"amount", "3"},
                              {"game", "ludo"}};
                {
                    std::lock_guard lock(mutex);
                    fees.push_back(fee);
                }
                if (client.internal("TAKE_FEE", fee)["status"] == "OK") {
                    std::lock_guard lock(mutex);
                    // Takes the match id by position, so match_id must stay the first field of the
                    // fee.
                    feesAnswered.insert(fee[0].second);
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Killed before the threads are told to stop, so that requests are still under way when the
    // process dies.
    server->kill9();
    stop = true;
    // After the joins no other thread touches the lists, so they are read below without the lock.
    for (auto& t : burst) t.join();
    ASSERT_GT(paidAnswered.size(), 10u) << "the burst was too short to mean anything";

    server = std::make_unique<ServerProcess>(config, data, dbUrl, port);
    ASSERT_TRUE(server->up()) << "no restart after the kill";
    auto db = Database::open(dbUrl.empty() ? data + "/kelvora.db" : dbUrl);
    auto conn = db->acquire();
    auto count = [&](const std::string& sql, const Params& p) {
        return std::stoll(conn->query(sql, p)[0][0]);
    };
    for (const auto& id : paidAnswered) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM orders WHERE id = ? AND status = 1", {id}), 1) << id;
        EXPECT_EQ(count("SELECT COUNT(*) FROM ledger WHERE kind = 'PAYMENT' AND ref = ?", {id}), 1)
            << id;
    }
    for (const auto& match : feesAnswered)
        EXPECT_EQ(count("SELECT COUNT(*) FROM ledger WHERE kind = 'TAKE_FEE' AND ref = ?", {match}),
                  1)
            << match;
    // Checked before the retries, which could otherwise complete a half-made booking and hide it.
    EXPECT_TRUE(auditLedger(*db).empty());

    // The app and the room server retry whatever got no answer; nothing may book twice.
    for (const auto& [id, user] : orders)
        httpPost(base + "/app/vp3.4/app_payment.php", "order_id=" + id + "&action=pay");
    for (const auto& fee : fees) client.internal("TAKE_FEE", fee);
    for (const auto& [id, user] : orders)
        EXPECT_EQ(count("SELECT COUNT(*) FROM ledger WHERE kind = 'PAYMENT' AND ref = ?", {id}), 1)
            << id;
    // Each attempted fee has its own match id, so the number of lines must equal the number of
    // attempts.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ledger WHERE kind = 'TAKE_FEE'", {}),
              static_cast<int64_t>(fees.size()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM orders o WHERE o.status = 1 AND NOT EXISTS "
                    "(SELECT 1 FROM ledger l WHERE l.kind = 'PAYMENT' AND l.ref = o.id)",
                    {}),
              0);
    EXPECT_TRUE(auditLedger(*db).empty());
    int64_t expected = 1000 * static_cast<int64_t>(users.size());
    // Each order adds 10 and each fee takes 3. With 300 orders and 290 fees the four players must
    // hold 4000 + 3000 - 870 = 6130 coins together.
    expected += 10 * static_cast<int64_t>(orders.size()) - 3 * static_cast<int64_t>(fees.size());
    int64_t total = 0;
    for (const auto& u : users) total += client.balance(u);
    EXPECT_EQ(total, expected);
}

// The test compares its parameter with "postgres" to choose the database, so these names must
// match that text.
INSTANTIATE_TEST_SUITE_P(Storage, Crash, ::testing::Values("sqlite", "postgres"), backendName);

}  // namespace
