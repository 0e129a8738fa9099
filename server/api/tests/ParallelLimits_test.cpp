// Bursts of parallel requests against each per-account limit: however many arrive at once, no
// more than the limit is ever checked or stored.
#include <fstream>
#include <map>
#include <thread>

#include "BackendTest.h"

using namespace kelvora::api::test;

namespace {

class ParallelLimits : public BackendTest {
  protected:
    // This replaces the base class setup without calling it, because the thread count must be set
    // before the server is built. The check for an available backend is therefore repeated here;
    // when it skips, no server is created.
    void SetUp() override {
        if (!TestServer::available(GetParam()))
            GTEST_SKIP() << "PostgreSQL is not installed or its test cluster is not running";
        dir_ = std::make_unique<TempDir>();
        kelvora::api::Settings s = testSettings(dir_->path());
        s.threads = 16;  // enough requests in flight at once to race
        server = std::make_unique<TestServer>(GetParam(), s);
    }

    // Sends `count` requests at once (released together); counts the statuses.
    std::map<std::string, int> burst(int count, const std::function<Json(int)>& send) {
        // The vector has its full size before any thread starts, so each thread writes its own
        // element and nothing is moved or locked.
        std::vector<std::string> statuses(count);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                // Each thread reports in and then spins until all have done so. Without this gate
                // the early requests could be finished before the last threads had even started,
                // and nothing would race.
                ++ready;
                while (ready < count) std::this_thread::yield();
                statuses[i] = send(i)["status"];
            });
        for (auto& t : threads) t.join();
        std::map<std::string, int> counts;
        for (const auto& s : statuses) ++counts[s];
        return counts;
    }

    // Returns the first column of the first row as a number, so the query must yield a row; it
    // reads a stored counter just as well as a COUNT.
    int64_t count(const std::string& sql, const std::string& param) {
        auto rows = server->server().database().acquire()->query(sql, {param});
        return std::stoll(rows[0][0]);
    }

    std::unique_ptr<TempDir> dir_;
};

// Turns the counts into text such as "INVALID=3 LOCKED=37 " for failure messages, so that an
// unexpected status is visible too.
std::string describe(const std::map<std::string, int>& counts) {
    std::string out;
    for (const auto& [status, n] : counts) out += status + "=" + std::to_string(n) + " ";
    return out;
}

TEST_P(ParallelLimits, WrongPasswordsBeyondTheLimitAreNeverChecked) {
    TestUser u = server->signUp("9700000001");
    const int limit = static_cast<int>(server->settings().limits.loginMaxFailures);
    auto counts = burst(40, [&](int) {
        return server->call("LOGIN", {{"email", u.mobile}, {"password", "wrong-guess"}});
    });
    // "INVALID" is answered only after the hash was checked; the rest never reach it.
    EXPECT_EQ(counts["INVALID"], limit) << describe(counts);
    EXPECT_EQ(counts["LOCKED"], 40 - limit) << describe(counts);
    // Even the right password is refused now, so the lock is checked before the password can make
    // a difference.
    EXPECT_EQ(server->call("LOGIN", {{"email", u.mobile}, {"password", u.password}})["status"],
              "LOCKED");
}

TEST_P(ParallelLimits, CodesPerNumberPerHourHoldUnderABurst) {
    const std::string mobile = "9700000002";
    Json record = {{"name", "Burst"},        {"email", "burst@example.in"}, {"mobile", mobile},
                   {"password", "secret-1"}, {"parent_r_code", ""},         {"image", "AVTAR-1"}};
    const int limit = static_cast<int>(server->settings().limits.otpPerMobilePerHour);
    // Twice the limit is sent, so exactly half must pass and half must be refused.
    auto counts = burst(2 * limit, [&](int) {
        return server->call("OTP", {{"mobile", mobile},
                                    {"type", "SIGN_UP"},
                                    {"description", "Burst want to sign up"},
                                    {"paytm", ""},
                                    {"data", record.dump()}});
    });
    EXPECT_EQ(counts["OK"], limit) << describe(counts);
    EXPECT_EQ(counts["TOO_MANY"], limit) << describe(counts);
    // Refused requests must leave no row behind either, not merely answer with an error.
    EXPECT_EQ(count("SELECT COUNT(*) FROM otps WHERE mobile = ?", mobile), limit);
    // Every stored code is one text message: the outbox holds exactly as many.
    std::ifstream outbox(server->dataDir() + "/data/otp-outbox.jsonl");
    int sent = 0;
    // The comparison adds 1 for each line that belongs to this number and 0 for others.
    for (std::string line; std::getline(outbox, line);)
        sent += Json::parse(line)["mobile"] == mobile;
    EXPECT_EQ(sent, limit);
}

TEST_P(ParallelLimits, WrongGuessesPerCodeHoldUnderABurst) {
    const std::string mobile = "9700000003";
    Json record = {{"name", "Guess"},        {"email", "guess@example.in"}, {"mobile", mobile},
                   {"password", "secret-1"}, {"parent_r_code", ""},         {"image", "AVTAR-1"}};
    Json otp = server->call("OTP", {{"mobile", mobile},
                                    {"type", "SIGN_UP"},
                                    {"description", "x"},
                                    {"paytm", ""},
                                    {"data", record.dump()}});
    ASSERT_EQ(otp["status"], "OK") << otp.dump();
    const std::string id = otp["data"][0], code = server->lastOtp(mobile);
    // The guess must differ from the real code, or one request of the burst would succeed. It is
    // therefore "000000" unless that happens to be the code.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    const int limit = static_cast<int>(server->settings().limits.otpMaxAttempts);
    auto counts = burst(60, [&](int) {
        return server->call("VERIFY_OTP", {{"record", id}, {"otp", wrong}});
    });
    EXPECT_EQ(counts["INVALID"], limit) << describe(counts);
    EXPECT_EQ(counts["TOO_MANY"], 60 - limit) << describe(counts);
    // The stored counter stops exactly at the limit: a lower value would mean that parallel
    // guesses overwrote each other's increments, a higher one that refused guesses were still
    // counted.
    EXPECT_EQ(count("SELECT attempts FROM otps WHERE id = ?", id), limit);
    // Once the attempts are used up, the correct code no longer helps.
    EXPECT_EQ(server->call("VERIFY_OTP", {{"record", id}, {"otp", code}})["status"], "TOO_MANY");
}

KELVORA_ON_BOTH_BACKENDS(ParallelLimits);

}  // namespace
