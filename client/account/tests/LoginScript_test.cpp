/*
 * Plays the login screen end to end: a World holds canned server replies by request tag,
 * LoginScene is loaded into it, and the tests type, tap and go back as a player would. Replies
 * come later than the tap, so a test waits for a condition, or lets the World settle before it
 * checks that something did not happen. The good path runs LOGIN, token storage, USER_INFO, then
 * LobiScene; other tests stop that chain early or follow the panels and the back key.
 */
#include "account/LoginScript.h"

#include <gtest/gtest.h>

#include "core/GameDelegate.h"
#include "testing/ScreenTestKit.h"

using screentest::fieldOf;
using screentest::reply;
using screentest::World;

namespace {

// The scene has to be loaded first, since both fields are looked up in it by object name.
void fill(World& w, const std::string& mobile, const std::string& password) {
    // Set as the field holds it: the phone pad could not type the letters some cases need.
    w.h.object("EmailID").input()->text = mobile;
    w.h.type("password", password);
}

TEST(LoginScript, ValidationShowsTheFirstFailingRuleAndSendsNothing) {
    struct Case {
        const char* mobile;
        const char* password;
        const char* message;  // nullptr: passes and is sent
    };
    // The rows fix the order of the rules: number missing, number of the wrong length, password
    // missing. Nine digits with no password break two rules, and the message about the ten digits
    // wins.
    const Case cases[] = {
        {"", "", "Please enter your mobile number."},
        {"", "secret", "Please enter your mobile number."},
        {"987654321", "", "Please enter 10 digit mobile number."},
        {"98765432101", "secret", "Please enter 10 digit mobile number."},
        {"9876543210", "", "Please enter your password."},
        {"abcdefghij", "secret", nullptr},  // only the length is checked
        {"\u0969\u0968\u0967\u0966\u096F\u096E\u096D\u096C\u096B\u096A", "secret",
         nullptr},  // ten characters of three bytes each
    };
    for (const Case& c : cases) {
        World w;
        w.h.load("LoginScene");
        fill(w, c.mobile, c.password);
        w.h.tap("LoginButton");
        // A request that should not go out needs time to show up, otherwise the empty LOGIN list
        // would prove nothing.
        w.settle(60);
        if (c.message) {
            EXPECT_EQ(w.popUp(), c.message) << c.mobile << "/" << c.password;
            EXPECT_TRUE(w.sent("LOGIN").empty());
        } else {
            ASSERT_EQ(w.sent("LOGIN").size(), 1u);
            EXPECT_EQ(fieldOf(w.sent("LOGIN")[0], "email"), c.mobile);
            EXPECT_EQ(fieldOf(w.sent("LOGIN")[0], "password"), c.password);
        }
    }
}

TEST(LoginScript, AGoodLoginStoresTheTokenLoadsTheSessionAndOpensTheLobby) {
    World w;
    w.on("LOGIN", reply("OK", "", nlohmann::json::array({{{"id", 7}, {"token", "tok-new"}}})));
    w.on("USER_INFO", screentest::userInfo());
    w.h.load("LoginScene");
    fill(w, "9876543210", "secret");
    w.h.tap("LoginButton");
    // Checked straight after the tap, before any waiting lets the reply in.
    EXPECT_TRUE(w.overlayUp());
    ASSERT_TRUE(w.waitFor([&] { return w.h.scene() == "LobiScene"; }));
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "tok-new");
    // Both the order and the token matter: USER_INFO must follow LOGIN and already carry the new
    // token, so the token has to be stored before the session load starts.
    EXPECT_EQ(w.tags(), (std::vector<std::string>{"LOGIN", "USER_INFO"}));
    EXPECT_EQ(fieldOf(w.sent("USER_INFO")[0], "token"), "tok-new");
    EXPECT_FALSE(w.overlayUp());
}

TEST(LoginScript, ALoginReplyWithoutATokenStoresEmptyAndStillLoadsTheSession) {
    World w;
    // The old token makes the empty result mean something: it shows the value was overwritten and
    // not merely never set.
    SecurePlayerPrefs::SetString("TOKEN", "old");
    w.on("LOGIN", reply("OK", "", nlohmann::json::array({{{"id", 7}}})));
    w.h.load("LoginScene");
    fill(w, "9876543210", "secret");
    w.h.tap("LoginButton");
    ASSERT_TRUE(w.waitFor([&] { return !w.sent("USER_INFO").empty(); }));
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "");
}

TEST(LoginScript, ARefusalHidesTheOverlayAndShowsTheServersMessage) {
    World w;
    w.on("LOGIN", reply("FAILED", "Wrong mobile number or password"));
    w.h.load("LoginScene");
    fill(w, "9876543210", "secret");
    w.h.tap("LoginButton");
    ASSERT_TRUE(w.waitFor([&] { return !w.popUp().empty(); }));
    EXPECT_EQ(w.popUp(), "Wrong mobile number or password");
    EXPECT_FALSE(w.overlayUp());
    // The login chain runs with automatic hiding off; if a refusal left it off, APIManager would
    // keep the overlay up after later replies.
    EXPECT_TRUE(w.api().AutoHideLoading);
    EXPECT_EQ(w.h.scene(), "LoginScene");
    EXPECT_EQ(w.h.inputText("EmailID"), "9876543210");
}

TEST(LoginScript, WithoutNetworkNothingHappens) {
    World w;
    w.h.load("LoginScene");
    w.h.engine().device().setNetworkReachable(false);
    // Empty fields would normally bring up the message about the mobile number, so no pop-up at
    // all shows that the network check comes before validation.
    fill(w, "", "");
    w.h.tap("LoginButton");
    w.settle(60);
    EXPECT_EQ(w.popUp(), "");
    EXPECT_TRUE(w.requests.empty());
}

// With automatic hiding off, nothing else would lift the overlay in these two cases.
TEST(LoginScript, AFailedTransportOrSessionLoadLiftsTheOverlayWithAMessage) {
    struct Case {
        const char* what;
        bool serverUp;
        const char* message;
    };
    for (const Case& c :
         {Case{"transport", false, "Could not reach the server. Please try again."},
          Case{"session", true, "Could not load your account. Please try again."}}) {
        World w;
        w.on("LOGIN", reply("OK", "", nlohmann::json::array({{{"token", "t"}}})));
        w.on("USER_INFO", reply("FAILED", "bad token"));
        if (!c.serverUp) {
            // APIManager copies the settings in Awake and keeps its URL, so the new address has to
            // be current before the scene load.
            ApiSettings s = ApiSettings::current();
            s.apiBaseUrl = "http://127.0.0.1:9";
            ApiSettings::setCurrent(s);
        }
        w.h.load("LoginScene");
        fill(w, "9876543210", "secret");
        w.h.tap("LoginButton");
        ASSERT_TRUE(w.waitFor([&] { return !w.popUp().empty(); })) << c.what;
        EXPECT_EQ(w.popUp(), c.message) << c.what;
        EXPECT_FALSE(w.overlayUp()) << c.what;
        EXPECT_EQ(w.h.scene(), "LoginScene") << c.what;
    }
}

TEST(LoginScript, BackClosesTheRecoveryPanelFirstThenLeaves) {
    World w;
    w.h.load("LoginScene");
    EXPECT_FALSE(w.h.shown("ForgetPanel"));
    EXPECT_FALSE(w.h.shown("Newpassword"));
    w.h.tap("ForgetButton");
    EXPECT_TRUE(w.h.shown("ForgetPanel"));
    w.h.back();
    EXPECT_FALSE(w.h.shown("ForgetPanel"));
    EXPECT_EQ(w.h.scene(), "LoginScene");
    w.h.back();
    // Closing the panel shows at once, but leaving the scene is given a frame to take effect.
    w.h.frames(1);
    EXPECT_EQ(w.h.scene(), "firstScene");
}

TEST(LoginScript, BackClosesTheMessagePopUpBeforeItLeaves) {
    World w;
    w.on("LOGIN", reply("FAILED", "Wrong mobile number or password"));
    w.h.load("LoginScene");
    fill(w, "9876543210", "secret");
    w.h.tap("LoginButton");
    ASSERT_TRUE(w.waitFor([&] { return !w.popUp().empty(); }));
    w.h.back();
    w.h.frames(1);
    EXPECT_EQ(w.popUp(), "");
    EXPECT_EQ(w.h.scene(), "LoginScene");
    w.h.back();
    w.h.frames(1);
    EXPECT_EQ(w.h.scene(), "firstScene");
    EXPECT_EQ(w.popUp(), "") << "nothing of the login screen stays on top";
}

TEST(LoginScript, TheMobileNumberFieldOpensThePhonePad) {
    World w;
    w.h.load("LoginScene");
    w.h.tap("EmailID");
    EXPECT_TRUE(w.h.engine().textEntry().visible());
    EXPECT_EQ(w.h.engine().textEntry().kind(), engine::TextKind::Phone);
}

TEST(LoginScript, AVerifiedCodeOpensTheNewPasswordPanelAndSignUpLeaves) {
    World w;
    w.h.load("LoginScene");
    // Raised by hand in place of a verified code, so no OTP request or reply is needed here.
    GameDelegate::doneOTP();
    EXPECT_TRUE(w.h.shown("Newpassword"));
    w.h.tap("SignUpButton");
    w.h.frames(1);
    EXPECT_EQ(w.h.scene(), "CreateAccount");
}

}  // namespace
