/*
 * Drives the first screen with a scripted server: what happens with no token, a good one, a
 * refused one and no network, then the quit dialog, the buttons and the spinner. Stored values and
 * replies are set before the scene is loaded, because the screen reads the token and starts its
 * request while it wakes.
 */
#include "startup/FirstScene.h"

#include <gtest/gtest.h>

#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

TEST(FirstScene, WithoutATokenStaysAndResetsTheSwitches) {
    World w;
    // All four start at 0 so that the 1s checked at the end must come from the launch.
    for (const char* key : {"MUSIC_ON", "SOUND_ON", "NOTIFICATION_ON", "MESSAGE_H"})
        SecurePlayerPrefs::SetInt(key, 0);
    w.h.load("firstScene");
    w.settle();
    EXPECT_EQ(w.h.scene(), "firstScene");
    EXPECT_TRUE(w.requests.empty());
    EXPECT_FALSE(w.overlayUp());
    EXPECT_FALSE(w.h.shown("ClosePanel"));
    EXPECT_FALSE(w.h.shown("loading"));
    for (const char* key : {"MUSIC_ON", "SOUND_ON", "NOTIFICATION_ON", "MESSAGE_H"})
        EXPECT_EQ(SecurePlayerPrefs::GetInt(key), 1) << key;
}

TEST(FirstScene, AStoredTokenWithAWorkingServerGoesToTheLobby) {
    World w;
    SecurePlayerPrefs::SetString("TOKEN", "tok-1");
    w.on("USER_INFO", screentest::userInfo());
    w.h.load("firstScene");
    EXPECT_TRUE(w.overlayUp());  // up through the whole session load
    ASSERT_TRUE(w.waitFor([&] { return w.h.scene() == "LobiScene"; }));
    EXPECT_FALSE(w.overlayUp());
    EXPECT_TRUE(w.h.log().contains("Update Loading A "));
    ASSERT_EQ(w.sent("USER_INFO").size(), 1u);
    EXPECT_EQ(screentest::fieldOf(w.sent("USER_INFO")[0], "token"), "tok-1");
}

TEST(FirstScene, AStoredTokenWithoutNetworkStaysWithTheOverlayHidden) {
    World w;
    SecurePlayerPrefs::SetString("TOKEN", "tok-1");
    ApiSettings s = ApiSettings::current();
    s.apiBaseUrl = "http://127.0.0.1:9";  // nothing listens there
    ApiSettings::setCurrent(s);
    w.h.load("firstScene");
    // Nothing answers here, so the overlay going down is the sign that the attempt is over.
    ASSERT_TRUE(w.waitFor([&] { return !w.overlayUp(); }));
    w.settle();
    EXPECT_EQ(w.h.scene(), "firstScene");
    // A network failure keeps the token for a later launch; the refusal tested below clears it.
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "tok-1");
}

TEST(FirstScene, ARefusedTokenLogsOutAndStays) {
    World w;
    SecurePlayerPrefs::SetString("TOKEN", "stale");
    SecurePlayerPrefs::SetString("PLAYER_NAME", "asha");
    w.on("USER_INFO", screentest::reply("FAILED", "Session expired"));
    w.h.load("firstScene");
    ASSERT_TRUE(w.waitFor([&] { return !w.overlayUp(); }));
    w.settle();
    EXPECT_EQ(w.h.scene(), "firstScene");
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "");
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_NAME"), "");
}

TEST(FirstScene, BackOpensTheQuitDialogNoClosesItYesQuits) {
    World w;
    w.h.load("firstScene");
    w.h.back();
    EXPECT_TRUE(w.h.shown("ClosePanel"));
    w.h.tap("NoButton");
    EXPECT_FALSE(w.h.shown("ClosePanel"));
    // Closing the dialog must not leave a quit request behind, or the last check would pass
    // without the yes tap.
    EXPECT_FALSE(w.h.engine().quitRequested());
    w.h.back();
    w.h.tap("YesButton");
    EXPECT_TRUE(w.h.engine().quitRequested());
}

TEST(FirstScene, ButtonsOpenLoginAndSignUp) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case& c :
         {Case{"LoginButton", "LoginScene"}, Case{"SignUpButton", "CreateAccount"}}) {
        // A new world per button, since the first tap leaves the screen that holds the second one.
        World w;
        w.h.load("firstScene");
        w.h.tap(c.button);
        w.h.frames(1);
        EXPECT_EQ(w.h.scene(), c.scene) << c.button;
    }
}

TEST(FirstScene, TheSpinnerTurnsFiveDegreesEachFixedStepWhileShown) {
    World w;
    w.h.load("firstScene");
    auto& spinner = w.h.object("loading");
    // Start has hidden the spinner, and a hidden one does not turn.
    spinner.setActive(true);
    spinner.transform.rotation = 0;
    // The test counts on one fixed step per 0.02 second frame: 3 steps of 5 degrees give 15.
    w.h.frameDt(0.02);
    w.h.frames(3);
    EXPECT_FLOAT_EQ(spinner.transform.rotation, 15);
}

}  // namespace
