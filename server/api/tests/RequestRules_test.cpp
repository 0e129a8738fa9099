// Rules every request meets before its operation runs: the client key, the caller's own id,
// size limits, unknown operations, and the health check.
#include "BackendTest.h"
#include "ClientApi.h"

using namespace kelvora::api::test;

namespace {

// Drives a running server over HTTP on each of the two storage backends and looks at what it
// answers when a request must be turned away. Users come from the fixture's server. Requests go
// through server->call with a caller's token, or as hand-written form bodies through httpPost
// where a test needs a missing or wrong key. A refused operation shows in the status field of the
// JSON reply, while an oversized body, a wrong method or an unknown path shows as an HTTP status
// code.
class RequestRules : public BackendTest {};

TEST_P(RequestRules, AnotherUsersIdIsRefusedByEveryOperationThatCarriesOne) {
    TestUser a = server->signUp("9100000001");
    TestUser b = server->signUp("9100000002");
    // Gives b coins to lose: had the ACCOUNT case below been accepted, its 200 coins would be
    // missing from the 500 checked at the end.
    server->buyCoins(b, 500);
    struct Case {
        const char* tag;
        Fields fields;
    } cases[] = {
        {"UPDATE_ACCOUNT", {{"user_id", b.id}, {"mobile", "9100000009"}}},
        {"MAKE_PAYMENT_REQUEST", {{"user_id", b.id}, {"coin", "100"}}},
        {"ACCOUNT",
         {{"transfer_type", "2"}, {"user_id", b.id}, {"mobile", "9100000009"}, {"amount", "200"}}},
        {"PAYMENT_HISTORY", {{"user_id", b.id}}},
        {"REDEEM_HISTORY", {{"user_id", b.id}}},
        {"LUDO_HISTORY", {{"user_id", b.id}}},
        {"SNAKE_HISTORY", {{"user_id", b.id}}},
        {"REWARD_HISTORY", {{"user_id", b.id}}},
        {"COMPLAINT", {{"subject", "s"}, {"text", "t"}, {"email", "e"}, {"user_id", b.id}}},
        {"ChalengeToFb", {{"room_id", "r"}, {"id", "f"}, {"sender_id", b.id}}},
    };
    // The ids are real and a's token is valid, so the mismatch between the two is the reason left
    // for refusing.
    for (const Case& c : cases) {
        Json r = server->call(c.tag, c.fields, a.token);
        EXPECT_EQ(r["status"], "NOT_ALLOWED") << c.tag << " " << r.dump();
    }
    EXPECT_EQ(server->balance(b), 500);
    Json history = server->call("PAYMENT_HISTORY", {{"user_id", b.id}}, b.token);
    // The one row is b's own purchase from the setup, so the refused payment request left no
    // trace.
    EXPECT_EQ(history["data"].size(), 1u);
}

TEST_P(RequestRules, ClientKeyUnknownTagsAndSizeLimits) {
    const std::string url = server->base() + "/app/vp3.4/";
    struct Case {
        std::string body;
        const char* status;
    } cases[] = {
        {"TAG=LEADER_BOARD", "NOT_ALLOWED"},
        {"TAG=LEADER_BOARD&key=wrong", "NOT_ALLOWED"},
        {"TAG=NO_SUCH&key=" + server->settings().clientKey, "UNKNOWN"},
        {"TAG=LOGIN&email=" + std::string(5000, 'x') + "&key=" + server->settings().clientKey,
         "TOO_LARGE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(httpPost(url, c.body).json()["status"], c.status) << c.body.substr(0, 40);
    // The prefix adds 12 characters to a value already one over the limit. The body carries no
    // key, yet the expected answer is 413 and not NOT_ALLOWED, so size is judged first.
    HttpAnswer huge = httpPost(
        url, "TAG=LOGIN&x=" + std::string(server->settings().limits.maxBodyBytes + 1, 'y'));
    EXPECT_EQ(huge.status, 413);
    // This path takes the server key, so the client key is refused here even under the right field
    // name.
    EXPECT_EQ(httpPost(server->base() + "/app/v2.7/",
                       "TAG=VERIFY_TOKEN&server_key=" + server->settings().clientKey)
                  .json()["status"],
              "NOT_ALLOWED");
    EXPECT_EQ(httpPost(server->base() + "/app/v2.7",
                       "TAG=NO_SUCH&server_key=" + server->settings().serverKey)
                  .json()["status"],
              "UNKNOWN");
    EXPECT_EQ(httpPost(server->base() + "/pages/terms.html", "x=1").status, 405);
    EXPECT_EQ(httpGet(url).status, 405);
    EXPECT_EQ(httpGet(server->base() + "/nothing-here").status, 404);
    HttpAnswer health = httpGet(server->base() + "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json()["status"], "OK");
}

TEST_P(RequestRules, EveryLocalPageTheServiceLinksToIsServed) {
    TestUser u = server->signUp("9100000003");
    Json info = server->call("USER_INFO", {{"token", u.token}}, u.token);
    const std::string local = "http://127.0.0.1:8480";
    int pages = 0;
    for (const auto& [name, value] : info["data"]["game_constrains"].items()) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        if (!value.is_string() || value.get<std::string>().rfind(local, 0) != 0) continue;
        // The links name the configured port, but the test server listens at base(), so only the
        // path part is kept.
        HttpAnswer page = httpGet(server->base() + value.get<std::string>().substr(local.size()));
        EXPECT_EQ(page.status, 200) << name;
        EXPECT_NE(page.body.find("<html"), std::string::npos) << name;
        ++pages;
    }
    // Without this the test would pass even if the loop had skipped each entry.
    EXPECT_GE(pages, 4);
    for (const char* path :
         {"/pages/../config/keys.json", "/pages/%2e%2e/keys.json", "/pages/none.html"})
        EXPECT_EQ(httpGet(server->base() + path).status, 404) << path;
}

KELVORA_ON_BOTH_BACKENDS(RequestRules);

}  // namespace
