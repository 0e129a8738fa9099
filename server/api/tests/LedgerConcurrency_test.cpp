// Many clients paying, redeeming and booking fees at once: afterwards every balance equals its
// ledger sum and the total equals what came in minus what went out.
#include <thread>

#include "Admin.h"
#include "BackendTest.h"
#include "Ledger.h"

using namespace kelvora::api::test;

namespace {

class LedgerConcurrency : public BackendTest {};

TEST_P(LedgerConcurrency, ConcurrentMovementsKeepBalancesEqualToLedgerSums) {
    // This makes twelve threads of twelve rounds. The operation is picked by (t + r) % 4, so every
    // thread runs each of the four operations exactly three times, and the threads of one user
    // start at different ones.
    constexpr int kUsers = 4, kThreadsPerUser = 3, kRounds = 12;
    std::vector<TestUser> users;
    for (int i = 0; i < kUsers; ++i)
        users.push_back(server->signUp("94000000" + std::to_string(10 + i)));
    for (const auto& u : users) server->buyCoins(u, 300);

    // The tallies are kept apart from the server's own books and are compared with them at the
    // end, so each may grow only by what the server should have booked.
    std::atomic<int64_t> paidIn{0}, feesOut{0}, payoutsOut{0}, prizesIn{0};
    std::vector<std::thread> threads;
    for (int ui = 0; ui < kUsers; ++ui) {
        for (int t = 0; t < kThreadsPerUser; ++t) {
            // The loop indexes are copied because they change while the threads run. Everything
            // else is captured by reference, which holds because the threads are joined before the
            // test ends.
            threads.emplace_back([&, ui, t] {
                const TestUser& u = users[ui];
                for (int r = 0; r < kRounds; ++r) {
                    // The name holds the thread and the round but not the user, so four users book
                    // under the same match and must not be taken for each other's repeats. Within
                    // one user it is unique, and it always stands for the same kind of operation.
                    const std::string match = "c-" + std::to_string(t) + "-" + std::to_string(r);
                    switch ((t + r) % 4) {
                        case 0: {
                            Json order = server->call("MAKE_PAYMENT_REQUEST",
                                                      {{"user_id", u.id}, {"coin", "50"}}, u.token);
                            // A failed assertion here leaves only this thread's function; the
                            // other threads carry on.
                            ASSERT_EQ(order["status"], "OK") << order.dump();
                            std::string id = order["data"]["order_id"];
                            // Two taps on Pay at once must still credit once.
                            std::thread second([&] {
                                httpPost(server->base() + "/app/vp3.4/app_payment.php",
                                         "order_id=" + id + "&action=pay");
                            });
                            httpPost(server->base() + "/app/vp3.4/app_payment.php",
                                     "order_id=" + id + "&action=pay");
                            // The second thread uses the order id by reference, so it has to
                            // finish before the id goes out of scope.
                            second.join();
                            paidIn += 50;
                            break;
                        }
                        case 1: {
                            Fields f = {{"match_id", match},
                                        {"user_id", u.id},
                                        {"amount", "70"},
                                        {"game", "ludo"}};
                            Json a = server->internal("TAKE_FEE", f);
                            Json b = server->internal("TAKE_FEE", f);  // a retry
                            // A refused fee books nothing, so the retry may pass after a payment.
                            if (a["status"] == "OK") {
                                // The entire reply must match, although the user's other threads
                                // may have moved the balance between the two calls.
                                EXPECT_EQ(b, a);
                            } else {
                                EXPECT_EQ(a["status"], "LOW_BALANCE") << a.dump();
                            }
                            // Only the second answer is counted. It is OK if either call booked
                            // the fee, and counting both would enter one fee of 70 twice.
                            if (b["status"] == "OK") feesOut += 70;
                            break;
                        }
                        case 2: {
                            Json p = server->call("ACCOUNT",
                                                  {{"transfer_type", "2"},
                                                   {"user_id", u.id},
                                                   {"mobile", u.mobile},
                                                   {"amount", "100"}},
                                                  u.token);
                            if (p["status"] == "OK") {
                                payoutsOut += 100;
                            } else {
                                EXPECT_EQ(p["status"], "LOW_BALANCE") << p.dump();
                            }
                            break;
                        }
                        default: {
                            Fields f = {{"match_id", match},
                                        {"user_id", u.id},
                                        {"amount", "20"},
                                        {"game", "snakes"}};
                            EXPECT_EQ(server->internal("PAY_PRIZE", f)["status"], "OK");
                            EXPECT_EQ(server->internal("PAY_PRIZE", f)["status"], "OK");
                            // Two calls, one prize: the second is a repeat under the same match
                            // and user.
                            prizesIn += 20;
                        }
                    }
                }
            });
        }
    }
    for (auto& t : threads) t.join();

    EXPECT_TRUE(kelvora::api::auditLedger(server->server().database()).empty());
    int64_t total = 0;
    for (const auto& u : users) {
        int64_t b = server->balance(u);
        EXPECT_GE(b, 0);
        total += b;
    }
    // Each user can receive 300 + 9 * 50 + 9 * 20 = 930 but asks to spend 9 * 70 + 9 * 100 = 1530,
    // so some fees or payouts are bound to be refused and the refusal paths do run.
    EXPECT_EQ(total, kUsers * 300 + paidIn - feesOut - payoutsOut + prizesIn);
}

KELVORA_ON_BOTH_BACKENDS(LedgerConcurrency);

}  // namespace
