// One rule for control characters on both engines: refused in every text field of every
// operation (NUL among them, which PostgreSQL would cut the text at), while tabs and line
// breaks are stored whole.
#include "BackendTest.h"

using namespace kelvora::api::test;

namespace {

// Sends control characters through the text fields of many operations on both backends and expects
// INVALID, then counts rows and coins to see that nothing was kept. rows() looks into the tables
// through the server's own database, past the HTTP interface. Counting comes after the refused
// requests, and has to allow for what signing up and buying coins wrote themselves. The second
// test covers the other side of the rule: tabs and line breaks must come back unchanged.
class TextRule : public BackendTest {
  protected:
    // The table name is joined into the SQL as it stands, so callers pass literal names. COUNT(*)
    // gives one row even for an empty table, so r[0][0] exists.
    int64_t rows(const std::string& table) {
        auto r = server->server().database().acquire()->query("SELECT COUNT(*) FROM " + table);
        return std::stoll(r[0][0]);
    }
};

TEST_P(TextRule, ControlCharactersAreRefusedInEveryFieldOfEveryOperation) {
    TestUser u = server->signUp("9800000001");
    // Enough coins for the fee of 10 and the payout of 100 below, so a request that slipped
    // through would show in the final balance.
    server->buyCoins(u, 500);
    // Serves twice: dumped as the data field of the OTP request, and copied with a bad name in the
    // loop over characters.
    const Json record = {{"name", "N"},
                         {"email", "n@example.in"},
                         {"mobile", "9800000009"},
                         {"password", "secret-1"},
                         {"parent_r_code", ""},
                         {"image", "AVTAR-1"}};
    struct Operation {
        // Picks the route: true goes through server->internal, which gets no user token here,
        // false through server->call with the token of u.
        bool internal;
        const char* tag;
        Fields fields;
    } operations[] = {
        {false,
         "USER_EXIST",
         {{"name", "N"},
          {"email", "n@example.in"},
          {"mobile", "9800000009"},
          {"password", "secret-1"},
          {"parent_r_code", ""},
          {"image", "AVTAR-1"}}},
        {false,
         "OTP",
         {{"mobile", "9800000009"},
          {"type", "SIGN_UP"},
          {"description", "N want to sign up"},
          {"paytm", ""},
          {"data", record.dump()}}},
        {false, "VERIFY_OTP", {{"record", "abc"}, {"otp", "123456"}}},
        {false, "LOGIN", {{"email", u.mobile}, {"password", u.password}}},
        {false, "FORGET", {{"email", u.mobile}}},
        {false, "NEW_PASSWORD", {{"mobile", u.mobile}, {"password", "new-secret"}}},
        {false, "UPDATE_ACCOUNT", {{"user_id", u.id}, {"mobile", "9800000008"}}},
        {false, "MAKE_PAYMENT_REQUEST", {{"user_id", u.id}, {"coin", "100"}}},
        {false,
         "ACCOUNT",
         {{"transfer_type", "1"},
          {"user_id", u.id},
          {"name", "Holder"},
          {"number", "12345"},
          {"ifsc", "IFSC0001"},
          {"amount", "100"}}},
        {false,
         "COMPLAINT",
         {{"subject", "Dice"}, {"text", "Stuck"}, {"email", u.email}, {"user_id", u.id}}},
        {false,
         "CHALLENGE",
         {{"COIN", "100"}, {"ROOM_ID", "r1"}, {"FB_ID", "f1"}, {"OPPONENT_ID", "o1"}}},
        {false, "ChalengeToFb", {{"room_id", "r2"}, {"id", "f2"}, {"sender_id", u.id}}},
        {true, "VERIFY_TOKEN", {{"token", u.token}, {"game", "ludo"}}},
        {true,
         "TAKE_FEE",
         {{"match_id", "m1"}, {"user_id", u.id}, {"amount", "10"}, {"game", "ludo"}}},
        {true,
         "MATCH_RECORD",
         {{"match_id", "m2"},
          {"game", "ludo"},
          {"mode", "OneToOne"},
          {"entry_fee", "0"},
          {"prize", "0"},
          {"result", "WIN"},
          {"players", R"([{"user_id":")" + u.id + R"(","place":"1","prize":"0"}])"},
          {"commitment", "ab"},
          {"seed", "cd"}}},
    };
    // The length of 3 is needed: without it the string would end at the NUL and hold only A.
    const std::string nul("A\0B", 3);
    for (const Operation& op : operations) {
        // One request for each field, with only that field changed in a fresh copy, so LOGIN is
        // sent twice and TAKE_FEE four times. A field that is not checked is then named in the
        // failure message.
        for (size_t i = 0; i < op.fields.size(); ++i) {
            Fields fields = op.fields;
            fields[i].second += nul;
            Json r = op.internal ? server->internal(op.tag, fields)
                                 : server->call(op.tag, fields, u.token);
            EXPECT_EQ(r["status"], "INVALID")
                << op.tag << "." << fields[i].first << " " << r.dump();
        }
    }
    // The common fields the app adds to every request fall under the same rule.
    EXPECT_EQ(httpPost(server->base() + "/app/vp3.4/",
                       "TAG=LEADER_BOARD&device=a%01b&key=" + server->settings().clientKey +
                           "&token=" + u.token)
                  .json()["status"],
              "INVALID");
    // Every control character but tab, line feed and carriage return, and inside the JSON of
    // the sign-up record too.
    for (int c = 0; c < 0x80; ++c) {
        // Skips the printable range 0x20 to 0x7e and the three permitted characters, which leaves
        // 30 to try: 29 below 0x20, and 0x7f. The loop ends before 0x80 because a lone byte from
        // there on is not a character in UTF-8.
        if ((c >= 0x20 && c < 0x7f) || c == '\t' || c == '\n' || c == '\r') continue;
        // Building the middle from a count and a character keeps a NUL, so for 0 the text is still
        // three characters long.
        const std::string text = "x" + std::string(1, static_cast<char>(c)) + "y";
        EXPECT_EQ(server->call("COMPLAINT",
                               {{"subject", "s"}, {"text", text}, {"email", ""}, {"user_id", u.id}},
                               u.token)["status"],
                  "INVALID")
            << c;
        Json bad = record;
        bad["name"] = text;
        EXPECT_EQ(server->call("OTP", {{"mobile", "9800000009"},
                                       {"type", "SIGN_UP"},
                                       {"description", "x"},
                                       {"paytm", ""},
                                       {"data", bad.dump()}})["status"],
                  "INVALID")
            << c;
    }
    // Nothing of the refused requests was stored or booked.
    EXPECT_EQ(rows("complaints"), 0);
    EXPECT_EQ(rows("challenges"), 0);
    EXPECT_EQ(rows("otps"), 1);  // the sign-up's own code
    EXPECT_EQ(rows("matches"), 0);
    EXPECT_EQ(rows("payouts"), 0);
    // The purchase of 500 is untouched, so neither the fee nor the payout was taken.
    EXPECT_EQ(server->balance(u), 500);
}

TEST_P(TextRule, TabsAndLineBreaksAreStoredWhole) {
    // Holds a bare line feed and a carriage return with line feed, so turning one kind of line
    // break into the other would be noticed.
    const std::string name = "Tab\there\nnext line\r\nend";
    TestUser u = server->signUp("9800000002", "", name);
    EXPECT_EQ(server->call("USER_INFO", {{"token", u.token}}, u.token)["data"]["user"]["name"],
              name);
    // Ends in a line break, so trimming the end of the text would fail the comparison.
    const std::string text = "line one\nline two\twith a tab\r\n";
    ASSERT_EQ(
        server->call("COMPLAINT",
                     {{"subject", "s"}, {"text", text}, {"email", u.email}, {"user_id", u.id}},
                     u.token)["status"],
        "OK");
    // Reads the column directly, so what is compared is the stored text and not a reply built from
    // it.
    auto stored = server->server().database().acquire()->query(
        "SELECT body FROM complaints WHERE user_id = ?", {u.id});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], text);
}

KELVORA_ON_BOTH_BACKENDS(TextRule);

}  // namespace
