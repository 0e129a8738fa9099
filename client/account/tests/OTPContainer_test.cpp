/*
 * Checks the one-time-code panel from the sendOTP event to an accepted code. An accepted request
 * brings back a record id that the panel keeps in otpRecordID, and a verify is sent only while
 * such a record is held. Resending starts a new countdown and makes the previous request's reply
 * worthless. Most replies are registered by tag, but one test holds them back and answers by hand
 * to choose their order.
 */
#include "account/OTPContainer.h"

#include <gtest/gtest.h>

#include "core/GameDelegate.h"
#include "testing/ScreenTestKit.h"

using screentest::fieldOf;
using screentest::reply;
using screentest::World;

namespace {

// The panel opened the way the recovery flow opens it.
OTPContainer& open(World& w) {
    w.h.load("LoginScene");
    auto& panel = w.h.object("OTPContainer");
    // The panel is active and has had a frame before sendOTP is raised, so it is there to hear the
    // event.
    panel.setActive(true);
    w.h.frames(1);
    GameDelegate::sendOTP("9876543210", "FORGET_PASSWORD", "Forget Password", "", "");
    w.h.frames(1);
    return *panel.controller<OTPContainer>();
}

TEST(OTPContainer, TheResendCountdownRunsThirtySecondsThenOffersResend) {
    World w;
    w.on("OTP", reply("OK", "", nlohmann::json::array({"r1"})));
    open(w);
    EXPECT_EQ(w.h.text("Timer"), "Request new OTP in 30 Sec.");
    EXPECT_FALSE(w.h.interactable("resendButton"));
    w.h.seconds(1);
    EXPECT_EQ(w.h.text("Timer"), "Request new OTP in 29 Sec.");
    // One second plus 28 leaves 30 - 29 = 1, still with the button off; the next second empties
    // the label and turns the button on.
    w.h.seconds(28);
    EXPECT_EQ(w.h.text("Timer"), "Request new OTP in 1 Sec.");
    EXPECT_FALSE(w.h.interactable("resendButton"));
    w.h.seconds(1);  // 30 seconds after the request
    EXPECT_EQ(w.h.text("Timer"), "");
    EXPECT_TRUE(w.h.interactable("resendButton"));

    w.h.tap("resendButton");
    EXPECT_EQ(w.h.text("Timer"), "Request new OTP in 30 Sec.");
    EXPECT_FALSE(w.h.interactable("resendButton"));
    // The first OTP request is the one open() caused, so the resend is the second, at index 1.
    ASSERT_TRUE(w.waitFor([&] { return w.sent("OTP").size() == 2; }));
    const auto again = w.sent("OTP")[1];
    EXPECT_EQ(fieldOf(again, "mobile"), "9876543210");
    EXPECT_EQ(fieldOf(again, "type"), "FORGET_PASSWORD");
    EXPECT_EQ(fieldOf(again, "description"), "Forget Password");
}

TEST(OTPContainer, AVerifyBeforeTheRecordArrivesSendsNothing) {
    World w;  // "OTP" never answers
    auto& panel = open(w);
    EXPECT_FALSE(panel.otpRecordID.has_value());
    w.h.type("UserPanel", "123456");
    w.h.tap("VerifyButton");
    w.settle(60);
    EXPECT_TRUE(w.sent("VERIFY_OTP").empty());
    EXPECT_EQ(w.toast(), "Please wait for the OTP to arrive.");
}

// Only the newest request's reply gives the record; a refusal leaves none and says why.
TEST(OTPContainer, AReplacedOrRefusedRequestGivesNoRecord) {
    using engine::testing::TestHttpReply;
    World w;  // every "OTP" waits for the test to answer it
    auto& panel = open(w);
    w.h.seconds(30);
    w.h.tap("resendButton");
    ASSERT_TRUE(w.waitFor([&] { return w.sent("OTP").size() == 2; }));
    // The number picks the waiting request in the order sent: 0 is the one from open(), 1 its
    // resend, 2 the third.
    w.server.respond(0, TestHttpReply{200, reply("OK", "", nlohmann::json::array({"stale"}))});
    w.settle(60);
    EXPECT_FALSE(panel.otpRecordID.has_value()) << "the reply of the replaced request";
    w.server.respond(1, TestHttpReply{200, reply("OK", "", nlohmann::json::array({"fresh"}))});
    ASSERT_TRUE(w.waitFor([&] { return panel.otpRecordID.has_value(); }));
    EXPECT_EQ(*panel.otpRecordID, "fresh");

    w.h.seconds(30);
    w.h.tap("resendButton");
    ASSERT_TRUE(w.waitFor([&] { return w.sent("OTP").size() == 3; }));
    // A record from the earlier request was held until this resend, so the check below also shows
    // that asking again drops it.
    w.server.respond(2, TestHttpReply{200, reply("TOO_MANY", "Too many codes were asked for.")});
    w.settle(60);
    EXPECT_FALSE(panel.otpRecordID.has_value());
    EXPECT_EQ(w.toast(), "Too many codes were asked for.");
    EXPECT_FALSE(w.h.interactable("resendButton")) << "the countdown runs on";
    w.h.type("UserPanel", "123456");
    w.h.tap("VerifyButton");
    w.settle(60);
    EXPECT_TRUE(w.sent("VERIFY_OTP").empty());
}

TEST(OTPContainer, AnAcceptedCodeAnnouncesItAndClosesThePanel) {
    World w;
    w.on("OTP", reply("OK", "", nlohmann::json::array({77})));
    w.on("VERIFY_OTP", reply("OK"));
    auto& panel = open(w);
    ASSERT_TRUE(w.waitFor([&] { return panel.otpRecordID.has_value(); }));
    // A numeric id in the reply is kept as text, here 77 as "77".
    EXPECT_EQ(*panel.otpRecordID, "77");
    w.h.type("UserPanel", "4321");
    w.h.tap("VerifyButton");
    ASSERT_TRUE(w.waitFor([&] { return w.h.shown("Newpassword"); }));  // the login screen heard it
    EXPECT_FALSE(w.h.shown("UserOPTPanel"));
    EXPECT_EQ(fieldOf(w.sent("VERIFY_OTP")[0], "otp"), "4321");
}

}  // namespace
