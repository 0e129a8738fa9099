// The client's channel, catalogue and session state against the real API server on loopback.
#include <gtest/gtest.h>

#include "TestServer.h"
#include "api/ApiReplies.h"
#include "api/tests/ApiTestWorld.h"

using apitest::RefreshListener;
using apitest::World;
namespace server = kelvora::api::test;

namespace {

// Member order matters: the initialiser of settings reads the address and key from api, so api has
// to be declared, and therefore constructed, first.
struct Stack {
    server::TestServer api{"sqlite"};
    ApiSettings settings = [this] {
        ApiSettings s;
        s.apiBaseUrl = api.base();
        while (!s.apiBaseUrl.empty() && s.apiBaseUrl.back() == '/') s.apiBaseUrl.pop_back();
        const auto cut = s.apiBaseUrl.find("/app/");
        if (cut != std::string::npos) s.apiBaseUrl.resize(cut);
        s.uploadsBaseUrl = s.apiBaseUrl + "/kelvora/admin/uploads/";
        s.clientKey = api.settings().clientKey;
        return s;
    }();
};

// A failed check here does not stop the caller. The empty reply returned in its place lets the
// caller's own checks fail without reading an empty optional.
ApiReply parsed(const std::pair<bool, std::string>& r) {
    EXPECT_TRUE(r.first) << r.second;
    auto reply = ApiReply::parse(r.second);
    EXPECT_TRUE(reply) << r.second;
    return reply.value_or(ApiReply{});
}

}  // namespace

TEST(ApiServerRoundTrip, SignUpLoginAndRefreshFillTheSession) {
    Stack stack;
    // The fixed-reply server inside World still runs, but these settings point the channel at the
    // real one. Stack is declared first so that it outlives the World using it.
    World w(apitest::replyWith("{}"), "LoginScene", &stack.settings);
    const SignUpDetails d{"meera", "meera@example.in", "9812345670", "Secret#123", "", "AVTAR-2"};

    // NOT_OK is the wanted answer, since this player has not signed up yet.
    EXPECT_EQ(parsed(w.call(ApiRequests::userExist(d))).status, "NOT_OK");
    const ApiReply otp = parsed(w.call(ApiRequests::otpForSignUp(d, stack.settings.clientKey,
                                                                 w.engine().device().appVersion(),
                                                                 w.engine().device().deviceId())));
    ASSERT_TRUE(otp.ok()) << otp.message;
    // The record id from the first reply links the code to its request, and the code itself is
    // read back from the test server.
    const ApiReply verified = parsed(
        w.call(ApiRequests::verifyOtp(ApiReplies::otpRecordId(otp), stack.api.lastOtp(d.mobile))));
    ASSERT_TRUE(verified.ok()) << verified.message;
    const ApiReply login = parsed(w.call(ApiRequests::login(d.mobile, d.password)));
    ASSERT_TRUE(login.ok()) << login.message;
    const std::string token = ApiReplies::loginToken(login);
    ASSERT_FALSE(token.empty());
    // RefreshGameServer takes no arguments, so the token must be in the store before it is called.
    SecurePlayerPrefs::SetString("TOKEN", token);

    RefreshListener heard;
    w.session->RefreshGameServer();
    w.runUntil([&] { return !heard.events.empty(); }, 10000);
    ASSERT_EQ(heard.events, (std::vector<std::pair<std::string, bool>>{{"Move To Lobby", true}}))
        << w.harness.log().lines().back();
    // The server assigns the id, so only its presence can be checked.
    EXPECT_FALSE(SecurePlayerPrefs::GetString("PLAYER_ID").empty());
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_MOBILE"), d.mobile);
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_NAME"), d.name);
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), token);
    EXPECT_TRUE(w.session->LudoServer.contains("port"));
    EXPECT_TRUE(w.session->SnakeServer.contains("ipaddress"));

    const ApiReply history =
        parsed(w.call(ApiRequests::paymentHistory(SecurePlayerPrefs::GetString("PLAYER_ID"))));
    EXPECT_TRUE(history.ok()) << history.message;
    EXPECT_TRUE(ApiReplies::paymentRows(history).empty());
}

TEST(ApiServerRoundTrip, UnknownTokenSendsThePlayerToLogin) {
    Stack stack;
    World w(apitest::replyWith("{}"), "LobiScene", &stack.settings);
    SecurePlayerPrefs::SetString("TOKEN", "not-a-session");
    bool called = false;
    // World::call would wait for a callback that is not expected here, so the request is started
    // directly and the screen is watched instead.
    w.api->startRequest(ApiRequests::paymentHistory("1"),
                        [&](bool, const std::string&) { called = true; });
    w.runUntil([&] { return w.harness.scene() == "LoginScene"; });
    EXPECT_EQ(w.harness.scene(), "LoginScene");
    EXPECT_FALSE(called);
}

TEST(ApiServerRoundTrip, RefusedRefreshSignsOut) {
    Stack stack;
    World w(apitest::replyWith("{}"), "firstScene", &stack.settings);
    SecurePlayerPrefs::SetString("TOKEN", "expired-token");
    RefreshListener heard;
    w.session->RefreshGameServer();
    // Waiting for either outcome lets a wrong one end the loop early, and the checks below then
    // tell which it was.
    w.runUntil([&] { return w.harness.scene() == "LoginScene" || !heard.events.empty(); });
    // The channel turns "NOT_VALID" into the login screen before the session sees it.
    EXPECT_EQ(w.harness.scene(), "LoginScene");
    EXPECT_TRUE(heard.events.empty());
}
