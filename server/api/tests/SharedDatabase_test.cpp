// Two kelvora-api processes on one PostgreSQL database, hammered on the same players at once:
// nothing is booked twice or lost, limits and lock-outs hold across both, and their batches
// of writes never meet in a deadlock.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "Admin.h"
#include "ServerProcess.h"

using namespace kelvora::api;
using namespace kelvora::api::test;

namespace {

class SharedDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestServer::available("postgres"))
            GTEST_SKIP() << "PostgreSQL is not installed or its test cluster is not running";
        url_ = freshPostgresDatabase();
        for (int i = 0; i < 2; ++i) {
            const int port = freePort();
            const std::string data = config_.dir() + "/data" + std::to_string(i);
            processes_.push_back(std::make_unique<ServerProcess>(config_.file(), data, url_, port));
            ASSERT_TRUE(processes_.back()->up()) << KELVORA_API_BINARY << " did not start";
            clients_.emplace_back("http://127.0.0.1:" + std::to_string(port), config_.settings(),
                                  data + "/otp-outbox.jsonl");
        }
        db_ = Database::open(url_);
    }

    int64_t count(const std::string& sql, const Params& params = {}) {
        return std::stoll(db_->acquire()->query(sql, params)[0][0]);
    }

    // Runs `send(i, client)` for i in [0, n) from `threads` threads, each request going to
    // the two processes in turn.
    void hammer(int n, int threads, const std::function<void(int, ApiClient&)>& send) {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next++) < n;) send(i, clients_[i % 2]);
            });
        for (auto& t : pool) t.join();
    }

    ProcessConfig config_;
    std::string url_;
    std::vector<std::unique_ptr<ServerProcess>> processes_;
    std::vector<ApiClient> clients_;
    std::unique_ptr<Database> db_;
};

TEST_F(SharedDatabase, MoneyBookedThroughBothProcessesAddsUpWithoutDeadlocks) {
    constexpr int kPlayers = 4, kRounds = 240;
    std::vector<TestUser> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back(clients_[0].signUp("93000000" + std::to_string(10 + i)));
        clients_[0].buyCoins(players.back(), 1000);
    }
    std::mutex mutex;
    std::map<std::string, int64_t> fees;  // match id -> coins the answers say were taken
    std::atomic<int64_t> prizes{0}, payments{0};
    hammer(kRounds, 16, [&](int i, ApiClient& client) {
        // Each round touches two players, first one, then the other, in an order that differs
        // from round to round: batches in the two processes hold them in opposite orders.
        const TestUser& a = players[i % kPlayers];
        const TestUser& b = players[(i / kPlayers + i + 1) % kPlayers];
        ApiClient& other = &client == &clients_[0] ? clients_[1] : clients_[0];
        const std::string match = "shared-" + std::to_string(i);
        // The same fee through both processes at once, as a room server retrying elsewhere.
        Fields fee = {{"match_id", match}, {"user_id", a.id}, {"amount", "7"}, {"game", "ludo"}};
        Json second;
        std::thread retry([&] { second = other.internal("TAKE_FEE", fee); });
        Json first = client.internal("TAKE_FEE", fee);
        retry.join();
        ASSERT_EQ(first["status"], "OK") << first.dump();
        EXPECT_EQ(first["status"], second["status"]) << second.dump();
        Json prize = client.internal(
            "PAY_PRIZE",
            {{"match_id", match}, {"user_id", b.id}, {"amount", "5"}, {"game", "ludo"}});
        ASSERT_EQ(prize["status"], "OK") << prize.dump();
        prizes += 5;
        // An order opened on one process and paid twice at once, once through each.
        Json order =
            client.call("MAKE_PAYMENT_REQUEST", {{"user_id", b.id}, {"coin", "10"}}, b.token);
        ASSERT_EQ(order["status"], "OK") << order.dump();
        const std::string pay =
            "order_id=" + order["data"]["order_id"].get<std::string>() + "&action=pay";
        std::thread tap([&] { httpPost(other.base() + "/app/vp3.4/app_payment.php", pay); });
        httpPost(client.base() + "/app/vp3.4/app_payment.php", pay);
        tap.join();
        payments += 10;
        std::lock_guard lock(mutex);
        fees[match] += 7;
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM ledger WHERE kind = 'TAKE_FEE'"), kRounds);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ledger WHERE kind = 'PAYMENT'"), kRounds + kPlayers);
    EXPECT_EQ(count("SELECT COUNT(*) FROM orders WHERE status = 1"), kRounds + kPlayers);
    int64_t total = 0;
    for (const auto& p : players) total += clients_[1].balance(p);
    EXPECT_EQ(total, 1000 * kPlayers + payments + prizes - 7 * static_cast<int64_t>(fees.size()));
    EXPECT_TRUE(auditLedger(*db_).empty());

    // The servers end their sessions, which hands their statistics to the database.
    for (auto& p : processes_) p->stop();
    int64_t deadlocks = 0;
    for (int i = 0; i < 50; ++i) {
        deadlocks = count(
            "SELECT deadlocks FROM pg_stat_database WHERE datname = "
            "current_database()");
        if (deadlocks) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(deadlocks, 0);
}

TEST_F(SharedDatabase, LimitsAndLockOutsHoldAcrossBothProcesses) {
    TestUser u = clients_[0].signUp("9300000020");
    const Limits& limits = config_.settings().limits;
    std::atomic<int> checked{0}, locked{0};
    hammer(40, 40, [&](int, ApiClient& client) {
        std::string status =
            client.call("LOGIN", {{"email", u.mobile}, {"password", "wrong-guess"}})["status"];
        // "INVALID" comes only after the password hash was checked.
        if (status == "INVALID") ++checked;
        if (status == "LOCKED") ++locked;
    });
    EXPECT_EQ(checked, limits.loginMaxFailures);
    EXPECT_EQ(locked, 40 - limits.loginMaxFailures);
    for (auto& client : clients_)
        EXPECT_EQ(client.call("LOGIN", {{"email", u.mobile}, {"password", u.password}})["status"],
                  "LOCKED");

    const std::string mobile = "9300000021";
    nlohmann::json record = {{"name", "Shared"},    {"email", "shared@example.in"},
                             {"mobile", mobile},    {"password", "secret-1"},
                             {"parent_r_code", ""}, {"image", "AVTAR-1"}};
    std::atomic<int> sent{0};
    hammer(2 * limits.otpPerMobilePerHour, 20, [&](int, ApiClient& client) {
        Json r = client.call("OTP", {{"mobile", mobile},
                                     {"type", "SIGN_UP"},
                                     {"description", ""},
                                     {"paytm", ""},
                                     {"data", record.dump()}});
        if (r["status"] == "OK") ++sent;
    });
    EXPECT_EQ(sent, limits.otpPerMobilePerHour);
    EXPECT_EQ(count("SELECT COUNT(*) FROM otps WHERE mobile = ?", {mobile}),
              limits.otpPerMobilePerHour);
}

}  // namespace
