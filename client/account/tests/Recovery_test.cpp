// Password recovery on the login screen and the new-password panel (also the lobby's).
#include <gtest/gtest.h>

#include "account/ChangePassword.h"
#include "account/ForgetPanel.h"
#include "testing/ScreenTestKit.h"

using nlohmann::json;
using screentest::fieldOf;
using screentest::reply;
using screentest::World;

namespace {

// The one text expected for each rejected row, whether the field is empty, too short or too long.
const char* const kEnterIdentity = "Please enter email id or phone number to recover password?";

void openRecovery(World& w) {
    w.h.load("LoginScene");
    w.h.tap("ForgetButton");
}

TEST(ForgetPanel, ValidationShowsTheErrorBoxOrSendsTheTextAsTyped) {
    struct Case {
        const char* typed;
        bool sent;
    };
    // Either rule is enough: the address has 15 characters and still goes out, while plain text
    // needs exactly 10.
    const Case cases[] = {
        {"", false},
        {"12345", false},        // neither an address nor 10 characters
        {"98765432101", false},  // 11
        {"9876543210", true},
        {"abcdefghij", true},  // only the length makes a number
        {"asha@example.in", true},
    };
    for (const Case& c : cases) {
        World w;
        openRecovery(w);
        w.h.type("email", c.typed);
        w.h.tap("EmailBtn");
        w.settle(40);
        if (c.sent) {
            ASSERT_EQ(w.sent("FORGET").size(), 1u) << c.typed;
            EXPECT_EQ(fieldOf(w.sent("FORGET")[0], "email"), c.typed);
            // No FORGET reply is registered, so the request stays open and the spinner can still
            // be seen after the settle.
            EXPECT_TRUE(w.h.shown("forgetLoading")) << c.typed;
            EXPECT_FALSE(w.h.shown("ErrorMsgPanel")) << c.typed;
        } else {
            EXPECT_TRUE(w.requests.empty()) << c.typed;
            EXPECT_TRUE(w.h.shown("ErrorMsgPanel")) << c.typed;
            EXPECT_EQ(w.h.text("ErrorText"), kEnterIdentity) << c.typed;
            EXPECT_TRUE(w.h.shown("ForgetPanel")) << c.typed;
        }
    }
}

TEST(ForgetPanel, AnAcceptedIdentityAsksForTheCodeThenOpensTheNewPasswordPanel) {
    for (const char* typed : {"9876543210", "asha@example.in"}) {
        World w;
        w.on("FORGET", reply("OK"));
        w.on("OTP", reply("OK", "", json::array({"rec-1"})));
        w.on("VERIFY_OTP", reply("OK"));
        openRecovery(w);
        w.h.type("email", typed);
        w.h.tap("EmailBtn");
        ASSERT_TRUE(w.waitFor([&] { return w.sent("OTP").size() == 1; })) << typed;
        EXPECT_FALSE(w.h.shown("forgetLoading"));
        EXPECT_TRUE(w.h.shown("UserOPTPanel"));
        // The identity is kept under PLAYER_MOBILE even when it is an address; the new-password
        // panel later sends that key's value as its mobile field.
        EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_MOBILE"), typed);
        const auto otp = w.sent("OTP")[0];
        EXPECT_EQ(fieldOf(otp, "mobile"), typed);  // an address goes through unchanged
        EXPECT_EQ(fieldOf(otp, "type"), "FORGET_PASSWORD");
        EXPECT_EQ(fieldOf(otp, "description"), "Forget Password");
        EXPECT_EQ(fieldOf(otp, "data"), "");

        // The code's reply must have delivered rec-1 before the verify press; without a record the
        // panel sends nothing.
        w.settle(40);
        w.h.type("UserPanel", "123456");
        w.h.tap("VerifyButton");
        ASSERT_TRUE(w.waitFor([&] { return w.h.shown("Newpassword"); })) << typed;
        EXPECT_FALSE(w.h.shown("OTPContainer"));
        // The record id from the OTP reply goes back with the code, which ties the verify to that
        // request.
        EXPECT_EQ(fieldOf(w.sent("VERIFY_OTP")[0], "record"), "rec-1");
    }
}

TEST(ForgetPanel, ARefusalClosesThePanelAndShowsTheServersMessage) {
    World w;
    w.on("FORGET", reply("NOT_FOUND", "No account uses this mobile number or e-mail address."));
    openRecovery(w);
    w.h.type("email", "9876543210");
    w.h.tap("EmailBtn");
    ASSERT_TRUE(w.waitFor([&] { return w.h.shown("ErrorMsgPanel"); }));
    EXPECT_EQ(w.h.text("ErrorText"), "No account uses this mobile number or e-mail address.");
    EXPECT_FALSE(w.h.shown("ForgetPanel"));
    // A code is asked for only once the server has accepted the identity.
    EXPECT_TRUE(w.sent("OTP").empty());
    w.h.tap("ErrorOk");
    EXPECT_FALSE(w.h.shown("ErrorMsgPanel"));
    // Opened again, the field is empty and the spinner down.
    w.h.tap("ForgetButton");
    EXPECT_EQ(w.h.inputText("email"), "");
    EXPECT_FALSE(w.h.shown("forgetLoading"));
}

// Goes straight to the panel without the recovery steps. PLAYER_MOBILE is set by hand because it
// is where the panel takes the number for its request from.
void openNewPassword(World& w) {
    w.h.load("LoginScene");
    SecurePlayerPrefs::SetString("PLAYER_MOBILE", "9876543210");
    w.h.object("Newpassword").setActive(true);
    w.h.frames(1);
}

TEST(ChangePassword, ValidationToastsTheFirstFailingRuleAndSendsNothing) {
    struct Case {
        const char* password;
        const char* confirm;
        const char* message;
    };
    // The first empty field decides, then the comparison: an empty password with a filled
    // confirmation also differs, yet the message asks for the password.
    const Case cases[] = {
        {"", "", "Please enter password."},
        {"", "secret-2", "Please enter password."},
        {"secret-2", "", "Please enter confirm password"},
        {"secret-2", "secret-3", "Password not match"},
        {"secret-2", "Secret-2", "Password not match"},  // exact comparison
    };
    for (const Case& c : cases) {
        // Each row gets its own World, so a toast from the row before cannot satisfy the check.
        World w;
        openNewPassword(w);
        w.h.type("newPassword", c.password);
        w.h.type("Confpassword", c.confirm);
        w.h.tap("SendButton");
        w.settle(30);
        EXPECT_EQ(w.toast(), c.message) << c.password << "/" << c.confirm;
        EXPECT_TRUE(w.requests.empty());
        EXPECT_TRUE(w.h.shown("Newpassword"));
    }
}

TEST(ChangePassword, AnAcceptedPasswordSignsTheDeviceOutAndStartsAgain) {
    World w;
    w.on("NEW_PASSWORD", reply("OK", "Your password was changed. Please log in again."));
    w.on("LOGOUT", reply("OK"));
    openNewPassword(w);
    // Filled with a value first, so that an empty string after the change can only come from the
    // sign-out.
    for (const char* key : {"PLAYER_ID", "PLAYER_NAME", "PLAYER_IMAGE", "PLAYER_EMAIL",
                            "PLAYER_COIN", "PLAYER_PASSWORD", "PLAYER_FBID", "TOKEN"})
        SecurePlayerPrefs::SetString(key, "left over");
    // This list is static and outlives the scene, so leaving LoginScene alone would not empty it.
    GameConstantData::MyFriendsList.push_back({});
    w.h.type("newPassword", "secret-2");
    w.h.type("Confpassword", "secret-2");
    w.h.tap("SendButton");
    // Checked at once, because the spinner is up only while the reply is awaited.
    EXPECT_TRUE(w.h.shown("newPasswordLoading"));
    ASSERT_TRUE(w.waitFor([&] { return w.h.scene() == "firstScene"; }));
    const auto sent = w.sent("NEW_PASSWORD")[0];
    EXPECT_EQ(fieldOf(sent, "mobile"), "9876543210");
    EXPECT_EQ(fieldOf(sent, "password"), "secret-2");
    // The same eight keys as above; PLAYER_MOBILE is in neither list, so this test says nothing
    // about it.
    for (const char* key : {"PLAYER_ID", "PLAYER_NAME", "PLAYER_IMAGE", "PLAYER_EMAIL",
                            "PLAYER_COIN", "PLAYER_PASSWORD", "PLAYER_FBID", "TOKEN"})
        EXPECT_EQ(SecurePlayerPrefs::GetString(key), "") << key;
    EXPECT_TRUE(GameConstantData::MyFriendsList.empty());
}

TEST(ChangePassword, ARefusalClosesThePanelWithTheServersMessageAndAFailedTransportKeepsIt) {
    World w;
    w.on("NEW_PASSWORD", reply("INVALID", "The password needs at least 6 characters."));
    openNewPassword(w);
    w.h.type("newPassword", "abc");
    w.h.type("Confpassword", "abc");
    w.h.tap("SendButton");
    ASSERT_TRUE(w.waitFor([&] { return !w.toast().empty(); }));
    EXPECT_EQ(w.toast(), "The password needs at least 6 characters.");
    EXPECT_FALSE(w.h.shown("Newpassword"));
    EXPECT_EQ(w.h.scene(), "LoginScene");

    // From here the request fails in transport even though its reply is still registered. The
    // refusal above closed the panel, so it is opened again by hand; this time it has to stay open
    // with the typed text, so the player can try again.
    w.failing.insert("NEW_PASSWORD");
    w.h.object("Newpassword").setActive(true);
    w.h.frames(1);
    w.h.type("newPassword", "secret-2");
    w.h.type("Confpassword", "secret-2");
    w.h.tap("SendButton");
    // The spinner comes up with the tap, so its going down marks the end of the failed request.
    ASSERT_TRUE(w.waitFor([&] { return !w.h.shown("newPasswordLoading"); }));
    EXPECT_TRUE(w.h.shown("Newpassword"));
    EXPECT_EQ(w.h.inputText("newPassword"), "secret-2");
}

TEST(ChangePassword, TheLobbyMenuOpensItEmptyForTheSignedInNumber) {
    World w;
    w.on("USER_INFO", screentest::userInfo());
    w.h.load("firstScene");
    SecurePlayerPrefs::SetString("TOKEN", "tok-1");
    w.h.load("LobiScene");
    ASSERT_TRUE(w.waitFor([&] { return w.sent("USER_INFO").size() == 1; }));
    // Waiting for the request alone is not enough: its reply supplies the number that the panel
    // sends, which this test does not store itself.
    w.settle(60);
    w.h.tap("MenuBtn");
    w.h.tap("ChangPasswordBtn");
    ASSERT_TRUE(w.h.shown("ChangePasswordPanel"));
    EXPECT_EQ(w.h.inputText("newPassword"), "");
    w.h.type("newPassword", "secret-2");
    w.h.type("Confpassword", "secret-2");
    w.h.tap("SendButton");
    ASSERT_TRUE(w.waitFor([&] { return w.sent("NEW_PASSWORD").size() == 1; }));
    EXPECT_EQ(fieldOf(w.sent("NEW_PASSWORD")[0], "mobile"), "9876543210");
    EXPECT_EQ(fieldOf(w.sent("NEW_PASSWORD")[0], "token"), "tok-1");
}

}  // namespace
