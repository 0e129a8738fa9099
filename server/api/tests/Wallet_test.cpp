// Orders and the sandbox payment page, payouts held for review, and the two histories.
#include "Wallet.h"

#include <map>
#include <sstream>

#include "Admin.h"
#include "BackendTest.h"

using namespace kelvora::api::test;

namespace {

// The fixture reaches the server three ways: tagged calls with the user's token, the payment page
// as a plain form post, and operator commands run directly on the server object. BackendTest
// builds a new server for each case, so users and balances never carry over.
class WalletApi : public BackendTest {
  protected:
    // Opens an order but credits nothing; coins arrive only when act() posts "pay" for the
    // returned id. The check is an EXPECT because ASSERT macros need a function returning void.
    std::string openOrder(const TestUser& u, const std::string& coin) {
        Json r = server->call("MAKE_PAYMENT_REQUEST", {{"user_id", u.id}, {"coin", coin}}, u.token);
        EXPECT_EQ(r["status"], "OK") << r.dump();
        return r["data"]["order_id"];
    }
    // Both values go into the body without URL encoding, so they must not contain '&', '%' or '+'.
    // No token is sent: the order id alone selects the order.
    HttpAnswer act(const std::string& order, const std::string& action) {
        return httpPost(server->base() + "/app/vp3.4/app_payment.php",
                        "order_id=" + order + "&action=" + action);
    }
    // What the command prints is captured and dropped; tests judge it by its exit code, 0 for
    // success.
    int admin(std::vector<std::string> args) {
        std::ostringstream out, err;
        return kelvora::api::runAdmin(server->server(), args, out, err);
    }
};

TEST_P(WalletApi, PaymentPageShowsTheOrderAndCreditsOnce) {
    TestUser u = server->signUp("9200000001");
    std::string order = openOrder(u, "250");
    HttpAnswer page = httpGet(server->base() + "/app/vp3.4/app_payment.php?order_id=" + order);
    EXPECT_EQ(page.status, 200);
    for (const char* piece : {"<form", "250", "value=\"pay\"", "value=\"cancel\""})
        EXPECT_NE(page.body.find(piece), std::string::npos) << piece;
    EXPECT_NE(page.body.find(order), std::string::npos);
    EXPECT_EQ(act(order, "pay").status, 200);
    // Repeating "pay" or cancelling a paid order still answers 200 but must change nothing: a
    // second credit would give 500, and an undone one 0.
    EXPECT_EQ(act(order, "pay").status, 200);
    EXPECT_EQ(act(order, "cancel").status, 200);
    EXPECT_EQ(server->balance(u), 250);

    // A cancelled order stays cancelled: if the later "pay" counted, the balance would be 350.
    std::string cancelled = openOrder(u, "100");
    act(cancelled, "cancel");
    act(cancelled, "pay");
    EXPECT_EQ(server->balance(u), 250);
    EXPECT_EQ(httpGet(server->base() + "/app/vp3.4/app_payment.php?order_id=nope").status, 404);
    EXPECT_EQ(act("<script>", "pay").status, 404);

    Json history = server->call("PAYMENT_HISTORY", {{"user_id", u.id}}, u.token);
    ASSERT_EQ(history["data"].size(), 2u);
    // Statuses are looked up by order id, so the test does not depend on the order of the history
    // rows.
    std::map<std::string, std::string> status;
    for (const Json& row : history["data"]) {
        status[row["request_id"]] = row["status"];
        EXPECT_FALSE(row["payment_date"].get<std::string>().empty());
    }
    EXPECT_EQ(status[order], "1");
    EXPECT_EQ(status[cancelled], "2");
}

TEST_P(WalletApi, OrderAmountsAreWholeAndBounded) {
    TestUser u = server->signUp("9200000002");
    // Each text breaks the rule in its own way: empty, zero, negative, fractional, exponent form,
    // letters, too large. A lenient number parser would read "1e3" as 1000 or stop at the 12 of
    // "12.5".
    for (const char* coin : {"", "0", "-5", "12.5", "1e3", "abc", "100000000000"})
        EXPECT_EQ(server->call("MAKE_PAYMENT_REQUEST", {{"user_id", u.id}, {"coin", coin}},
                               u.token)["status"],
                  "INVALID")
            << coin;
}

TEST_P(WalletApi, PayoutHoldsCoinsUntilTheOperatorDecides) {
    TestUser u = server->signUp("9200000003");
    // The coins are taken when a payout is requested, not when it is approved: 1000 - 300 - 200
    // leaves 500 with both still undecided.
    server->buyCoins(u, 1000);
    Json bank = server->call("ACCOUNT",
                             {{"transfer_type", "1"},
                              {"user_id", u.id},
                              {"name", "Asha Rao"},
                              {"number", "123456789"},
                              {"ifsc", "SBIN0000001"},
                              {"amount", "300"}},
                             u.token);
    ASSERT_EQ(bank["status"], "OK") << bank.dump();
    // For transfer type 3 the "mobile" field carries the UPI id, which USER_INFO later returns as
    // "upi_id".
    Json upi = server->call(
        "ACCOUNT",
        {{"transfer_type", "3"}, {"user_id", u.id}, {"mobile", "asha@upi"}, {"amount", "200"}},
        u.token);
    ASSERT_EQ(upi["status"], "OK");
    EXPECT_EQ(upi["data"]["coin"], "500");  // the balance right after the hold
    EXPECT_NE(upi["data"]["id"], bank["data"]["id"]);
    EXPECT_EQ(server->balance(u), 500);

    // The UPI request came second and must not wipe the bank details saved by the first, so both
    // sets are expected together.
    Json info = server->call("USER_INFO", {{"token", u.token}}, u.token);
    EXPECT_EQ(info["data"]["account"]["name"], "Asha Rao");
    EXPECT_EQ(info["data"]["account"]["number"], "123456789");
    EXPECT_EQ(info["data"]["account"]["ifsc"], "SBIN0000001");
    EXPECT_EQ(info["data"]["account"]["upi_id"], "asha@upi");

    // Approval moves no more coins, as the 300 are already held, while rejection gives the 200
    // back: 500 + 200 = 700. The later attempt to reject the approved payout must fail, or the
    // balance would reach 1000.
    EXPECT_EQ(admin({"approve", bank["data"]["id"]}), 0);
    EXPECT_EQ(admin({"reject", upi["data"]["id"], "UPI id not found"}), 0);
    EXPECT_NE(admin({"reject", bank["data"]["id"]}), 0);  // decided already
    EXPECT_EQ(server->balance(u), 700);

    Json history = server->call("REDEEM_HISTORY", {{"user_id", u.id}}, u.token);
    ASSERT_EQ(history["data"].size(), 2u);
    // Keying rows by amount works only because the two payouts differ; equal amounts would
    // overwrite each other.
    std::map<std::string, Json> rows;
    for (const Json& row : history["data"]) rows[row["amount"]] = row;
    EXPECT_EQ(rows["300"]["status"], "1");
    EXPECT_EQ(rows["200"]["status"], "2");
    EXPECT_EQ(rows["200"]["remark"], "UPI id not found");
    EXPECT_TRUE(kelvora::api::auditLedger(server->server().database()).empty());
}

TEST_P(WalletApi, PayoutRequestsAreValidated) {
    TestUser u = server->signUp("9200000004");
    server->buyCoins(u, 150);
    // The cases share one balance of 150 and run in order. The INVALID rows ask for no more than
    // 150, so lack of coins cannot explain them. 99 is refused as invalid while 100 gets as far as
    // the balance check, 151 is one coin too many, 150 empties the account, and the final 100 then
    // meets a balance of 0.
    struct Case {
        Fields fields;
        const char* status;
    } cases[] = {
        {{{"transfer_type", "2"}, {"mobile", "9200000004"}, {"amount", "99"}}, "INVALID"},
        {{{"transfer_type", "2"}, {"mobile", "9200000004"}, {"amount", ""}}, "INVALID"},
        {{{"transfer_type", "2"}, {"mobile", "92000"}, {"amount", "100"}}, "INVALID"},
        {{{"transfer_type", "1"}, {"name", "A"}, {"number", ""}, {"ifsc", "X"}, {"amount", "100"}},
         "INVALID"},
        {{{"transfer_type", "3"}, {"mobile", ""}, {"amount", "100"}}, "INVALID"},
        {{{"transfer_type", "7"}, {"mobile", "x"}, {"amount", "100"}}, "INVALID"},
        {{{"transfer_type", "2"}, {"mobile", "9200000004"}, {"amount", "151"}}, "LOW_BALANCE"},
        {{{"transfer_type", "2"}, {"mobile", "9200000004"}, {"amount", "150"}}, "OK"},
        {{{"transfer_type", "2"}, {"mobile", "9200000004"}, {"amount", "100"}}, "LOW_BALANCE"},
    };
    for (const Case& c : cases) {
        Fields fields = c.fields;
        // The user id exists only at run time, so it is added here, after the transfer type. Each
        // case therefore needs at least one field, or begin() + 1 would pass the end.
        fields.insert(fields.begin() + 1, {"user_id", u.id});
        Json r = server->call("ACCOUNT", fields, u.token);
        EXPECT_EQ(r["status"], c.status) << r.dump();
    }
    EXPECT_EQ(server->balance(u), 0);
    // A refused request leaves no payout behind.
    EXPECT_EQ(server->call("REDEEM_HISTORY", {{"user_id", u.id}}, u.token)["data"].size(), 1u);
}

// TEST_P cases run only once they are given parameter values; this line supplies both backend
// names.
KELVORA_ON_BOTH_BACKENDS(WalletApi);

}  // namespace
