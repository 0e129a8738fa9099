/*
 * Plays the complaint screen through its inputs and buttons against scripted server replies. The
 * tests cover an accepted complaint, refusals with and without a reason, and a failed transport.
 * Each builds its own ComplaintScreen, then sets the reply before tapping send, and reads back
 * both the request and what the screen shows.
 */
#include <gtest/gtest.h>

#include "core/SecurePlayerPrefs.h"
#include "social/complaintScript.h"
#include "social/tests/SocialTestKit.h"

using screentest::fieldOf;
using socialtest::reply;

namespace {

// The stored values must be in place before the scene loads, because the screen reads the WhatsApp
// number as it wakes; the email and the player's id are read when the complaint is sent.
struct ComplaintScreen {
    screentest::World w;
    ComplaintScreen() {
        socialtest::registerSocial();
        SecurePlayerPrefs::SetString("WHATSAPP", "919800000001");
        SecurePlayerPrefs::SetString("PLAYER_EMAIL", "asha@example.in");
        SecurePlayerPrefs::SetString("PLAYER_ID", "4107");
        SecurePlayerPrefs::SetString("TOKEN", "tok-1");
        w.h.load("ComplaintScene");
    }
    void write(const std::string& subject, const std::string& text) {
        w.h.type("Subject", subject);
        w.h.type("Text", text);
    }
};

}  // namespace

TEST(complaintScript, SendsTheTextsAsTypedEvenEmptyAndShowsThePopUpOnceAccepted) {
    ComplaintScreen s;
    EXPECT_EQ(s.w.h.text("mobileText"), "919800000001");
    EXPECT_FALSE(s.w.h.shown("popUp"));
    s.w.on("COMPLAINT", reply("OK", "Thank you. We will get back to you soon."));
    s.w.h.tap("SendBtn");
    ASSERT_TRUE(s.w.waitFor([&] { return s.w.h.shown("popUp"); }));
    const auto sent = s.w.sent("COMPLAINT");
    ASSERT_EQ(sent.size(), 1u);
    // Nothing was typed, and the empty texts are still sent: the screen does not check them
    // itself.
    EXPECT_EQ(fieldOf(sent[0], "subject"), "");
    EXPECT_EQ(fieldOf(sent[0], "text"), "");
    EXPECT_EQ(fieldOf(sent[0], "email"), "asha@example.in");
    EXPECT_EQ(fieldOf(sent[0], "user_id"), "4107");
    s.w.h.tap("OkBtn");
    s.w.h.frames(3);
    EXPECT_EQ(s.w.h.scene(), "LobiScene");
}

// Only an accepted complaint is reported as sent: a refusal shows the server's reason, or a
// plain one when it gave none, and nothing typed is lost.
TEST(complaintScript, ARefusalShowsItsMessageAndKeepsTheTexts) {
    // The last two cases reach the same plain text by different ways: an ERROR without a message,
    // and a reply with no status at all, which must not pass for accepted.
    struct Case {
        const char* label;
        std::string body;
        const char* shown;
    } cases[] = {
        {"refused", reply("ERROR", "Please wait a minute before sending again."),
         "Please wait a minute before sending again."},
        {"refused without reason", reply("ERROR"),
         "Your complaint could not be sent. Please try again."},
        {"status missing", R"({"message": ""})",
         "Your complaint could not be sent. Please try again."},
    };
    for (auto& c : cases) {
        // A fresh screen for each case, so that the wait below cannot be met by the toast of the
        // case before.
        ComplaintScreen s;
        s.w.on("COMPLAINT", c.body);
        s.write("Coins missing", "My prize did not arrive.");
        s.w.h.tap("SendBtn");
        ASSERT_TRUE(s.w.waitFor([&] { return !s.w.toast().empty(); })) << c.label;
        EXPECT_EQ(s.w.toast(), c.shown) << c.label;
        EXPECT_FALSE(s.w.h.shown("popUp")) << c.label;
        EXPECT_EQ(s.w.h.inputText("Subject"), "Coins missing") << c.label;
        EXPECT_EQ(s.w.h.inputText("Text"), "My prize did not arrive.") << c.label;
    }
}

TEST(complaintScript, AFailedTransportShowsNothingAndTheBackKeyReturnsToTheLobby) {
    ComplaintScreen s;
    s.w.failing.insert("COMPLAINT");
    s.write("Coins missing", "Still waiting.");
    s.w.h.tap("SendBtn");
    // A failed transport changes nothing on the screen, so there is no event to wait for and the
    // test lets some time pass instead.
    s.w.settle(300);
    // Shows that the tap did send the complaint, so the quiet screen comes from the failure and
    // not from a tap that did nothing.
    EXPECT_EQ(s.w.sent("COMPLAINT").size(), 1u);
    EXPECT_FALSE(s.w.h.shown("popUp"));
    EXPECT_EQ(s.w.h.inputText("Subject"), "Coins missing");
    s.w.h.back();
    s.w.h.frames(3);
    EXPECT_EQ(s.w.h.scene(), "LobiScene");
}
