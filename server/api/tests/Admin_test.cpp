// The operator commands: payout list, balance, adjustments and the ledger audit.
#include "Admin.h"

#include <sstream>

#include "BackendTest.h"

using namespace kelvora::api::test;

namespace {

// Runs the operator commands in the test's own process, on the same server object that answers the
// HTTP calls, so commands and calls work on one database. Calls set up players, payouts and
// sessions, commands act on them, and the results are checked by exit code, printed text, further
// calls or direct queries. The exit codes follow one pattern: 0 for done, 1 for a request that was
// refused or found something wrong, 2 for a command written wrongly.
class AdminCommands : public BackendTest {
  protected:
    // Joins normal output and error text, in that order, so a test need not know which stream a
    // message used. The target is overwritten, so one string can serve several commands.
    int run(std::vector<std::string> args, std::string* out = nullptr) {
        std::ostringstream o, e;
        int rc = kelvora::api::runAdmin(server->server(), args, o, e);
        if (out) *out = o.str() + e.str();
        return rc;
    }
};

TEST_P(AdminCommands, ListAdjustAndAudit) {
    TestUser u = server->signUp("9600000001");
    server->buyCoins(u, 400);
    ASSERT_EQ(
        server->call(
            "ACCOUNT",
            {{"transfer_type", "3"}, {"user_id", u.id}, {"mobile", "u@upi"}, {"amount", "150"}},
            u.token)["status"],
        "OK");
    std::string out;
    EXPECT_EQ(run({"payouts"}, &out), 0);
    EXPECT_NE(out.find("150 coins upi: u@upi [pending]"), std::string::npos) << out;

    // An account can be named by number or id. Leaving out the reason is a mistake in the command
    // (2), and so is a payout id that is not a number. 999 is well formed but names no payout (1).
    struct Case {
        std::vector<std::string> args;
        int rc;
    } cases[] = {
        {{"adjust", u.mobile, "50", "goodwill"}, 0},
        {{"adjust", u.id, "-1000", "too much"}, 1},  // would go negative: refused
        {{"adjust", "no-such-user", "5", "x"}, 1},
        {{"adjust", u.id, "5"}, 2},
        {{"approve", "abc"}, 2},
        {{"approve", "999"}, 1},
        {{"nonsense"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.args), c.rc) << c.args[0] << " " << (c.args.size() > 2 ? c.args[2] : "");
    // Bought 400, less the 150 requested for payout, plus the one accepted adjustment of 50. The
    // payout is taken off while still pending, and the refused adjustments leave no trace.
    EXPECT_EQ(server->balance(u), 300);
    EXPECT_EQ(run({"balance", u.mobile}, &out), 0);
    EXPECT_NE(out.find("300 coins"), std::string::npos) << out;
    EXPECT_EQ(run({"audit"}), 0);

    // A balance changed behind the ledger's back is caught.
    server->server().database().acquire()->query("UPDATE users SET coin = coin + 1 WHERE id = ?",
                                                 {u.id});
    EXPECT_EQ(run({"audit"}, &out), 1);
    // The direct update wrote no ledger line, so the balance is 301 against 300 booked, and the
    // audit must name the account with both figures.
    EXPECT_NE(out.find(u.id + ": balance 301 != ledger 300"), std::string::npos) << out;
}

TEST_P(AdminCommands, SignoutEndsEverySessionOfTheAccount) {
    TestUser u = server->signUp("9600000003");
    TestUser other = server->signUp("9600000004");
    // With the session from sign-up this makes two, the number the command has to report.
    Json second = server->call("LOGIN", {{"email", u.email}, {"password", u.password}});
    const std::string token2 = second["data"][0]["token"];
    std::string out;
    EXPECT_EQ(run({"signout", u.mobile}, &out), 0);
    EXPECT_NE(out.find("2 sessions ended"), std::string::npos) << out;
    for (const std::string& token : {u.token, token2})
        EXPECT_EQ(server->call("USER_INFO", {{"token", token}}, token)["status"], "NOT_VALID");
    // Another player's session must not be touched.
    EXPECT_EQ(server->call("USER_INFO", {{"token", other.token}}, other.token)["status"], "OK");
    EXPECT_EQ(run({"signout", "no-such-user"}), 1);
    EXPECT_EQ(run({"signout"}), 2);
    // The account still signs in afresh.
    EXPECT_EQ(server->call("LOGIN", {{"email", u.mobile}, {"password", u.password}})["status"],
              "OK");
}

TEST_P(AdminCommands, ComplaintsAndChallengesAreStored) {
    TestUser u = server->signUp("9600000002");
    EXPECT_EQ(server->call(
                  "COMPLAINT",
                  {{"subject", "Dice"}, {"text", "Stuck"}, {"email", u.email}, {"user_id", u.id}},
                  u.token)["status"],
              "OK");
    EXPECT_EQ(server->call(
                  "CHALLENGE",
                  {{"COIN", "100"}, {"ROOM_ID", "room-7"}, {"FB_ID", ""}, {"OPPONENT_ID", "fb-9"}},
                  u.token)["status"],
              "OK");
    EXPECT_EQ(
        server->call("ChalengeToFb", {{"room_id", "room-8"}, {"id", "fb-10"}, {"sender_id", u.id}},
                     u.token)["status"],
        "OK");
    auto conn = server->server().database().acquire();
    auto complaints = conn->query("SELECT subject, body FROM complaints WHERE user_id = ?", {u.id});
    // Read straight from the tables, since the replies say only that the request was taken.
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_EQ(complaints[0], (kelvora::api::Row{"Dice", "Stuck"}));
    // Ordered by id so that the rows come in the order they were sent. Neither request relies on a
    // name for the sender alone: the first carries no user id, so its row can be found only if the
    // server took the player from the session.
    auto challenges = conn->query(
        "SELECT kind, room_id, target_id FROM challenges WHERE user_id = ? ORDER BY id", {u.id});
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(challenges[0], (kelvora::api::Row{"CHALLENGE", "room-7", "fb-9"}));
    // The second operation names its fields differently but lands in the same table, told apart by
    // its kind: its id field becomes the target.
    EXPECT_EQ(challenges[1], (kelvora::api::Row{"TABLE_OPEN", "room-8", "fb-10"}));
}

KELVORA_ON_BOTH_BACKENDS(AdminCommands);

}  // namespace
