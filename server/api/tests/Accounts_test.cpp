// Sign-up, one-time passwords, login, recovery and the session reply, over HTTP.
#include "Accounts.h"

#include "Admin.h"
#include "BackendTest.h"

using namespace kelvora::api::test;

namespace {

// Drives sign-up, login, recovery and number changes through server calls and judges them mostly
// by the status word of the reply. Steps that need a code follow one path: an OTP request returns
// a record id in data[0], lastOtp gives the code sent to the number, and VERIFY_OTP joins the two.
// Limits are read from the server's settings and time is moved with advanceClock, so the tests
// follow the configuration and do not wait. Each test uses its own phone numbers.
class AccountsApi : public BackendTest {
  protected:
    // Sends the request signed out. The form travels as JSON text inside one field, and a null
    // form becomes an empty string, which is how a missing sign-up record is tried.
    Json askOtp(const std::string& mobile, const std::string& type, const Json& data = Json()) {
        return server->call("OTP", {{"mobile", mobile},
                                    {"type", type},
                                    {"description", "x"},
                                    {"paytm", ""},
                                    {"data", data.is_null() ? "" : data.dump()}});
    }
    // A complete sign-up form that should be accepted as it stands. The picture test later logs in
    // with the fixed password "secret-1", so the two must change together.
    static Json record(const std::string& mobile, const std::string& email,
                       const std::string& name = "Asha") {
        return {{"name", name},        {"email", email},
                {"mobile", mobile},    {"password", "secret-1"},
                {"parent_r_code", ""}, {"image", "AVTAR-1"},
                {"key", "k"},          {"gameVersion", "1.0"},
                {"fcm", ""},           {"device", "d"},
                {"user_type", "0"}};
    }
};

TEST_P(AccountsApi, SignUpVerifyLoginAndSessionReply) {
    TestUser u = server->signUp("9000000001", "", "Asha");
    Json info = server->call("USER_INFO", {{"token", u.token}}, u.token);
    ASSERT_EQ(info["status"], "OK") << info.dump();
    const Json& data = info["data"];
    for (const char* block :
         {"game_constrains", "user", "game_info", "LUDO_DATA", "SNAKE_DATA", "account"})
        EXPECT_TRUE(data.contains(block)) << block;
    const Json& user = data["user"];
    EXPECT_EQ(user["id"], u.id);
    EXPECT_EQ(user["name"], "Asha");
    EXPECT_EQ(user["mobile"], "9000000001");
    EXPECT_EQ(user["image"], "AVTAR-3");
    // Amounts travel as strings: a JSON number 0 would not equal "0" here.
    EXPECT_EQ(user["coin"], "0");
    EXPECT_EQ(user["r_code"].get<std::string>().size(), 8u);
    EXPECT_FALSE(user.contains("password"));
    // Searches the whole reply as text, so the password would be found under any field name, not
    // just the one checked above.
    EXPECT_EQ(info.dump().find(u.password), std::string::npos);
    EXPECT_EQ(data["game_info"]["ludo_server"]["ipaddress"], "127.0.0.1");
    EXPECT_EQ(data["game_info"]["ludo_server"]["port"], "8491");
    EXPECT_EQ(data["game_info"]["snake_server"]["port"], "8492");
    EXPECT_TRUE(data["game_info"]["ludo_server"].contains("key"));
    // Each of these must be a string holding a number: get throws on a JSON number and stoi on
    // text without digits.
    for (const char* f : {"Free", "NoticeBoard", "game_running"})
        EXPECT_NO_THROW(std::stoi(data["game_constrains"][f].get<std::string>())) << f;
    for (const char* f : {"name", "number", "ifsc", "mobile", "upi_id", "id"})
        EXPECT_TRUE(data["account"].contains(f)) << f;
}

TEST_P(AccountsApi, UserExistRefusesTakenNumberOrAddressAndBadInput) {
    server->signUp("9000000002");
    // NOT_OK is the good answer here, meaning that number and address are both free. The first row
    // is that case, and each later row changes one field of it, so a failing row points at one
    // rule. The third row keeps the free number, so its EXIST has to come from the address.
    struct Case {
        const char* mobile;
        const char* email;
        const char* password;
        const char* code;
        const char* status;
    } cases[] = {
        {"9000000003", "new@example.in", "secret-1", "", "NOT_OK"},
        {"9000000002", "new@example.in", "secret-1", "", "EXIST"},
        {"9000000003", "P9000000002@Example.in", "secret-1", "", "EXIST"},
        {"900000000", "new@example.in", "secret-1", "", "INVALID"},
        {"90000000ab", "new@example.in", "secret-1", "", "INVALID"},
        {"9000000003", "not-an-address", "secret-1", "", "INVALID"},
        {"9000000003", "new@example.in", "abc", "", "INVALID"},
        {"9000000003", "new@example.in", "secret-1", "NOSUCHCODE", "INVALID"},
    };
    for (const Case& c : cases) {
        Json r = server->call("USER_EXIST", {{"name", "N"},
                                             {"email", c.email},
                                             {"mobile", c.mobile},
                                             {"password", c.password},
                                             {"parent_r_code", c.code},
                                             {"image", "AVTAR-0"}});
        EXPECT_EQ(r["status"], c.status) << c.mobile << " " << c.email << " " << r.dump();
        // Every answer, the good one included, must carry a text to show.
        EXPECT_FALSE(r["message"].get<std::string>().empty());
    }
}

TEST_P(AccountsApi, WrongCodesAreLimitedAndCodesAreSingleUse) {
    Json otp = askOtp("9000000010", "SIGN_UP", record("9000000010", "a10@example.in"));
    ASSERT_EQ(otp["status"], "OK");
    std::string id = otp["data"][0], code = server->lastOtp("9000000010");
    // Makes sure the wrong code really is wrong: if the code drawn is 000000, 111111 is sent
    // instead. Otherwise the loop could now and then send the right one.
    std::string wrong = code == "000000" ? "111111" : "000000";
    const int64_t limit = server->settings().limits.otpMaxAttempts;
    // The last permitted attempt is still answered INVALID; the refusal starts with the next one.
    // With a limit of 5, five wrong codes give INVALID and the sixth attempt gives TOO_MANY.
    for (int i = 0; i < limit; ++i)
        EXPECT_EQ(server->call("VERIFY_OTP", {{"record", id}, {"otp", wrong}})["status"],
                  "INVALID");
    // Even the right code is refused once the attempts are used up.
    EXPECT_EQ(server->call("VERIFY_OTP", {{"record", id}, {"otp", code}})["status"], "TOO_MANY");

    // A new request gets a record with its own attempts, so a number whose last code was used up
    // can still sign up.
    Json again = askOtp("9000000010", "SIGN_UP", record("9000000010", "a10@example.in"));
    std::string id2 = again["data"][0], code2 = server->lastOtp("9000000010");
    EXPECT_EQ(server->call("VERIFY_OTP", {{"record", id2}, {"otp", code2}})["status"], "OK");
    // A spent code is answered EXPIRED, unlike the unknown record below, which is INVALID.
    EXPECT_EQ(server->call("VERIFY_OTP", {{"record", id2}, {"otp", code2}})["status"], "EXPIRED");
    EXPECT_EQ(server->call("VERIFY_OTP", {{"record", "unknown"}, {"otp", code2}})["status"],
              "INVALID");
    EXPECT_EQ(server->call("VERIFY_OTP", {{"record", ""}, {"otp", ""}})["status"], "INVALID");
}

TEST_P(AccountsApi, CodesExpireAndANewCodeReplacesTheOld) {
    Json first = askOtp("9000000011", "SIGN_UP", record("9000000011", "a11@example.in"));
    std::string oldCode = server->lastOtp("9000000011");
    Json second = askOtp("9000000011", "SIGN_UP", record("9000000011", "a11@example.in"));
    // The old code is sent with its own record and before the clock moves, so only the newer
    // request can have ended it.
    EXPECT_EQ(
        server->call("VERIFY_OTP", {{"record", first["data"][0]}, {"otp", oldCode}})["status"],
        "EXPIRED");
    // One second past the lifetime: with 300 seconds the clock moves 301. The second code is right
    // and unused, so its age is the only reason left to refuse it.
    server->advanceClock(server->settings().limits.otpTtlSeconds + 1);
    EXPECT_EQ(server->call("VERIFY_OTP", {{"record", second["data"][0]},
                                          {"otp", server->lastOtp("9000000011")}})["status"],
              "EXPIRED");
}

TEST_P(AccountsApi, OtpRequestsAreCheckedAndRateLimited) {
    // The sign-up record must be for the number the code goes to.
    EXPECT_EQ(askOtp("9000000012", "SIGN_UP", record("9000000099", "a12@example.in"))["status"],
              "INVALID");
    EXPECT_EQ(askOtp("9000000012", "SIGN_UP")["status"], "INVALID");
    EXPECT_EQ(askOtp("9000000012", "SOMETHING")["status"], "INVALID");
    // No account has this number, so there is no password to recover.
    EXPECT_EQ(askOtp("9000000012", "FORGET_PASSWORD")["status"], "NOT_FOUND");
    // The four refused requests above were for this same number, yet the loop expects the full
    // hourly allowance. Refused requests must therefore not count against it.
    const int64_t perHour = server->settings().limits.otpPerMobilePerHour;
    for (int i = 0; i < perHour; ++i)
        ASSERT_EQ(askOtp("9000000012", "SIGN_UP", record("9000000012", "a12@example.in"))["status"],
                  "OK");
    EXPECT_EQ(askOtp("9000000012", "SIGN_UP", record("9000000012", "a12@example.in"))["status"],
              "TOO_MANY");
}

TEST_P(AccountsApi, LoginRefusesWrongPasswordsAndLocksAfterTooMany) {
    TestUser u = server->signUp("9000000020");
    // An unknown number gets the same status as a wrong password, so the status does not tell
    // which numbers have accounts.
    EXPECT_EQ(server->call("LOGIN", {{"email", "9000000099"}, {"password", u.password}})["status"],
              "INVALID");
    // The e-mail address works as the login name too.
    EXPECT_EQ(server->call("LOGIN", {{"email", u.email}, {"password", u.password}})["status"],
              "OK");
    const int64_t limit = server->settings().limits.loginMaxFailures;
    // The failures that fill the limit are still answered INVALID. The lock shows from the next
    // attempt on, even with the right password.
    for (int i = 0; i < limit; ++i)
        EXPECT_EQ(server->call("LOGIN", {{"email", u.mobile}, {"password", "wrong"}})["status"],
                  "INVALID");
    EXPECT_EQ(server->call("LOGIN", {{"email", u.mobile}, {"password", u.password}})["status"],
              "LOCKED");
    // One second past the lock, the same right password must work again without any other step.
    server->advanceClock(server->settings().limits.loginLockSeconds + 1);
    Json ok = server->call("LOGIN", {{"email", u.mobile}, {"password", u.password}});
    EXPECT_EQ(ok["status"], "OK");
    // Each login opens a session of its own, so the token must differ from the one given at
    // sign-up.
    EXPECT_NE(ok["data"][0]["token"], u.token);
}

TEST_P(AccountsApi, SignOutEndsThatSessionOnly) {
    TestUser u = server->signUp("9000000022");
    // A second session of the same account, which has to outlive the first one's sign-out.
    Json second = server->call("LOGIN", {{"email", u.mobile}, {"password", u.password}});
    const std::string other = second["data"][0]["token"];
    Json out = server->call("LOGOUT", {}, u.token);
    EXPECT_EQ(out["status"], "OK") << out.dump();
    EXPECT_EQ(server->call("USER_INFO", {{"token", u.token}}, u.token)["status"], "NOT_VALID");
    // The room servers ask through their own operation, which must see the ended session as ended
    // too.
    EXPECT_EQ(server->internal("VERIFY_TOKEN", {{"token", u.token}, {"game", "ludo"}})["status"],
              "NOT_VALID");
    EXPECT_EQ(server->call("USER_INFO", {{"token", other}}, other)["status"], "OK");
    // Signing out again, or without a session, is harmless.
    for (const std::string& token : {u.token, std::string("no-such-token"), std::string()})
        EXPECT_EQ(server->call("LOGOUT", {}, token)["status"], "OK") << token;
    // Asked again after the loop: signing out with an unknown or empty token must not have ended
    // this session.
    EXPECT_EQ(server->call("USER_INFO", {{"token", other}}, other)["status"], "OK");
}

TEST_P(AccountsApi, SessionsAreCheckedOnEveryOperation) {
    TestUser u = server->signUp("9000000021");
    for (const char* token : {"", "not-a-token", "0123456789abcdef"})
        EXPECT_EQ(server->call("USER_INFO", {{"token", token}}, token)["status"], "NOT_VALID")
            << token;
    // The session length is set in days and the clock moves in seconds: 30 days would be 2,592,000
    // seconds, plus one to pass the end.
    server->advanceClock(server->settings().limits.sessionDays * 86400 + 1);
    EXPECT_EQ(server->call("USER_INFO", {{"token", u.token}}, u.token)["status"], "NOT_VALID");
}

TEST_P(AccountsApi, RecoveryNeedsAVerifiedCodeWhichWorksOnce) {
    TestUser u = server->signUp("9000000030");
    // Without a code nobody may set the password of a number.
    Json refused = server->call("NEW_PASSWORD", {{"mobile", u.mobile}, {"password", "new-secret"}});
    EXPECT_EQ(refused["status"], "NOT_ALLOWED");
    EXPECT_EQ(server->call("FORGET", {{"email", "9000000099"}})["status"], "NOT_FOUND");
    ASSERT_EQ(server->call("FORGET", {{"email", u.email}})["status"], "OK");
    // Recovery by e-mail: the code still goes to the registered number.
    Json otp = server->call("OTP", {{"mobile", u.email},
                                    {"type", "FORGET_PASSWORD"},
                                    {"description", "Forget Password"},
                                    {"paytm", ""},
                                    {"data", ""}});
    ASSERT_EQ(otp["status"], "OK");
    // Looked up under the phone number although the request named the address; finding a code here
    // shows where it was sent.
    std::string code = server->lastOtp(u.mobile);
    ASSERT_FALSE(code.empty());
    ASSERT_EQ(server->call("VERIFY_OTP", {{"record", otp["data"][0]}, {"otp", code}})["status"],
              "OK");
    // The request carries neither the code nor the record id. The server has to remember from
    // VERIFY_OTP that this account may set a password, and the account may again be named by its
    // address.
    EXPECT_EQ(
        server->call("NEW_PASSWORD", {{"mobile", u.email}, {"password", "new-secret"}})["status"],
        "OK");
    // The same request with another password: the first change used up the permission. The logins
    // below confirm that the first new password is the one in force.
    EXPECT_EQ(
        server->call("NEW_PASSWORD", {{"mobile", u.email}, {"password", "other-secret"}})["status"],
        "NOT_ALLOWED");
    EXPECT_EQ(server->call("LOGIN", {{"email", u.mobile}, {"password", u.password}})["status"],
              "INVALID");
    EXPECT_EQ(server->call("LOGIN", {{"email", u.mobile}, {"password", "new-secret"}})["status"],
              "OK");
    // The change ended the old session.
    EXPECT_EQ(server->call("USER_INFO", {{"token", u.token}}, u.token)["status"], "NOT_VALID");
}

TEST_P(AccountsApi, SignedInUserChangesOnlyTheirOwnPassword) {
    TestUser a = server->signUp("9000000031");
    TestUser b = server->signUp("9000000032");
    // A session opens this operation for its own account only; naming another player's number is
    // refused.
    EXPECT_EQ(server->call("NEW_PASSWORD", {{"mobile", b.mobile}, {"password", "hijacked"}},
                           a.token)["status"],
              "NOT_ALLOWED");
    // No code is asked for here: the session is proof enough for the player's own number.
    EXPECT_EQ(server->call("NEW_PASSWORD", {{"mobile", a.mobile}, {"password", "changed-1"}},
                           a.token)["status"],
              "OK");
    // The old password still works, so the refused request changed nothing on the other account.
    EXPECT_EQ(server->call("LOGIN", {{"email", b.mobile}, {"password", b.password}})["status"],
              "OK");
}

TEST_P(AccountsApi, ANewNumberIsTakenOnlyAfterTheCodeSentToItComesBack) {
    TestUser a = server->signUp("9000000040");
    TestUser b = server->signUp("9000000041");
    TestUser other = server->signUp("9000000042");
    // Tries to save the number and gives back only the status. No code is sent along, so the
    // server must find the confirmation by itself.
    auto update = [&](const TestUser& who, const std::string& mobile) {
        return server->call("UPDATE_ACCOUNT", {{"user_id", who.id}, {"mobile", mobile}},
                            who.token)["status"];
    };
    // Signed in, unlike askOtp, because a number change is tied to the player who asks for it.
    auto askChange = [&](const TestUser& who, const std::string& mobile) {
        return server->call("OTP",
                            {{"mobile", mobile},
                             {"type", "CHANGE_MOBILE"},
                             {"description", "Change Mobile"},
                             {"paytm", ""},
                             {"data", ""}},
                            who.token);
    };
    // The old request alone no longer moves the recovery identity to an unproven number.
    EXPECT_EQ(update(a, "9000000049"), "NOT_ALLOWED");
    EXPECT_EQ(update(a, "12345"), "INVALID");
    EXPECT_EQ(update(a, a.mobile), "OK");  // its own number needs no proof
    // The token column is a mark, not a token: any text but the empty one makes the loop send a's
    // real token.
    struct Refusal {
        const char* mobile;
        const char* token;  // "" : signed out
        const char* status;
    } refusals[] = {
        {"9000000049", "", "NOT_VALID"},
        {"900000004", "a", "INVALID"},
        {"9000000040", "a", "INVALID"},  // already its number
        {"9000000041", "a", "EXIST"},
    };
    for (const Refusal& r : refusals) {
        Json reply = server->call(
            "OTP", {{"mobile", r.mobile}, {"type", "CHANGE_MOBILE"}, {"paytm", ""}, {"data", ""}},
            *r.token ? a.token : "");
        EXPECT_EQ(reply["status"], r.status) << r.mobile << " " << reply.dump();
    }

    Json otp = askChange(a, "9000000049");
    ASSERT_EQ(otp["status"], "OK") << otp.dump();
    const std::string code = server->lastOtp("9000000049");
    ASSERT_FALSE(code.empty());                         // sent to the new number
    // Asking for a code is not enough; until it comes back the save is refused as before.
    EXPECT_EQ(update(a, "9000000049"), "NOT_ALLOWED");  // not yet verified
    ASSERT_EQ(server->call("VERIFY_OTP", {{"record", otp["data"][0]}, {"otp", code}})["status"],
              "OK");
    // The confirmation belongs to the user who asked, for that number only.
    EXPECT_EQ(update(other, "9000000049"), "NOT_ALLOWED");
    // Neither this refusal nor the one above may use up the confirmation, since the next save has
    // to succeed with it.
    EXPECT_EQ(update(a, "9000000048"), "NOT_ALLOWED");
    EXPECT_EQ(update(a, "9000000049"), "OK");
    // The login name moves with the number. a.mobile still holds the old number, which no longer
    // opens the account.
    EXPECT_EQ(server->call("LOGIN", {{"email", "9000000049"}, {"password", a.password}})["status"],
              "OK");
    EXPECT_EQ(server->call("LOGIN", {{"email", a.mobile}, {"password", a.password}})["status"],
              "INVALID");
    // Used once: moving back and forth needs a new code each time.
    EXPECT_EQ(update(a, a.mobile), "NOT_ALLOWED");

    // A number confirmed by two players goes to the first who saves it.
    Json forA = askChange(a, "9000000047");
    ASSERT_EQ(server->call("VERIFY_OTP", {{"record", forA["data"][0]},
                                          {"otp", server->lastOtp("9000000047")}})["status"],
              "OK");
    Json forB = askChange(b, "9000000047");
    ASSERT_EQ(server->call("VERIFY_OTP", {{"record", forB["data"][0]},
                                          {"otp", server->lastOtp("9000000047")}})["status"],
              "OK");
    EXPECT_EQ(update(b, "9000000047"), "OK");
    EXPECT_EQ(update(a, "9000000047"), "EXIST");
}

TEST_P(AccountsApi, ReferralCreditsTheReferrerOnceInTheLedger) {
    TestUser parent = server->signUp("9000000050");
    Json info = server->call("USER_INFO", {{"token", parent.token}}, parent.token);
    std::string code = info["data"]["user"]["r_code"];
    // The reward is read from the server's own reply, so the test holds for any configured amount.
    // It comes as a string and has to be converted.
    int64_t coins =
        std::stoll(info["data"]["game_constrains"]["referral_coin_old_user"].get<std::string>());
    server->signUp("9000000051", code);
    server->signUp("9000000052", code);
    // One reward for each of the two sign-ups: at 25 coins the balance must be 50.
    EXPECT_EQ(server->balance(parent), 2 * coins);
    Json rewards = server->call("REWARD_HISTORY", {{"user_id", parent.id}}, parent.token);
    ASSERT_EQ(rewards["data"].size(), 2u);
    EXPECT_EQ(rewards["data"][0]["prize"], std::to_string(coins));
    // The audit lists accounts whose balance does not match their ledger lines, so an empty list
    // means that the rewards were booked and not just added.
    EXPECT_TRUE(kelvora::api::auditLedger(server->server().database()).empty());
}

TEST_P(AccountsApi, PicturesAreChosenAvatarsOnly) {
    // A picture that is not accepted does not stop the sign-up; it is replaced by AVTAR-0. A right
    // prefix is not enough, as the rows without a number and with a path after it show.
    struct Case {
        const char* sent;
        const char* stored;
    } cases[] = {{"AVTAR-7", "AVTAR-7"},
                 {"AVTAR-", "AVTAR-0"},
                 {"http://elsewhere.example/x.png", "AVTAR-0"},
                 {"AVTAR-../../admin", "AVTAR-0"},
                 {"", "AVTAR-0"}};
    int n = 0;
    for (const Case& c : cases) {
        // Gives each row its own ten-digit number, 9000000070 for the first and 9000000074 for the
        // fifth. There is room for ten rows; an eleventh would make eleven digits.
        std::string mobile = "900000007" + std::to_string(n++);
        Json data = record(mobile, "pic" + mobile + "@example.in");
        data["image"] = c.sent;
        Json otp = askOtp(mobile, "SIGN_UP", data);
        ASSERT_EQ(server->call("VERIFY_OTP", {{"record", otp["data"][0]},
                                              {"otp", server->lastOtp(mobile)}})["status"],
                  "OK");
        Json login = server->call("LOGIN", {{"email", mobile}, {"password", "secret-1"}});
        std::string token = login["data"][0]["token"];
        EXPECT_EQ(server->call("USER_INFO", {{"token", token}}, token)["data"]["user"]["image"],
                  c.stored)
            << c.sent;
    }
}

TEST_P(AccountsApi, HostileTextIsStoredAsText) {
    const std::string name = "Robert'); DROP TABLE users;-- <b>\"x\"</b> \\ \t\n";
    TestUser u = server->signUp("9000000060", "", name);
    Json info = server->call("USER_INFO", {{"token", u.token}}, u.token);
    // The name must come back unchanged, with its quotes, backslash, tab and line end; stripping
    // or escaping any of them would fail here.
    EXPECT_EQ(info["data"]["user"]["name"], name);
    // The two bytes at the start of the text are not valid UTF-8. The complaint must still be
    // taken, on both databases.
    Json complaint = server->call("COMPLAINT",
                                  {{"subject", "' OR 1=1 --"},
                                   {"text", "\xff\xfe broken"},
                                   {"email", u.email},
                                   {"user_id", u.id}},
                                  u.token);
    EXPECT_EQ(complaint["status"], "OK");
    EXPECT_EQ(
        server->call("LOGIN", {{"email", "' OR '1'='1"}, {"password", "' OR '1'='1"}})["status"],
        "INVALID");
    // Asked again after all the odd input: the users table and this session must still be there.
    EXPECT_EQ(server->call("USER_INFO", {{"token", u.token}}, u.token)["status"], "OK");
}

// TEST_P only defines the tests; they run for the values supplied here, one run for each storage
// backend.
KELVORA_ON_BOTH_BACKENDS(AccountsApi);

}  // namespace
