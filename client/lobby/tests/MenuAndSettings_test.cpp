/*
 * Taps through the lobby's menu bar, settings panel and error panel on the loaded scenes, then
 * checks the screen, the stored preferences and the requests the test server got. Each test builds
 * a fresh World and hands it to lobby(), which answers the profile request and waits for it, so
 * the taps start on a settled screen. Tests plant values in the preferences before a tap and read
 * them back afterwards.
 */
#include <gtest/gtest.h>

#include "lobby/ErrorMessagePanel.h"
#include "lobby/MenuBarScript.h"
#include "lobby/SignOut.h"
#include "testing/ScreenTestKit.h"

using nlohmann::json;
using screentest::fieldOf;
using screentest::World;

namespace {

// The USER_INFO reply is registered before the scenes load, because loading LobiScene with a
// stored token is what sends the request. fbId goes into the profile, so a non-empty value makes
// the player a social network one.
void lobby(World& w, const std::string& fbId = "") {
    json r = fullUserInfoReply();
    r["data"]["user"]["facebook_id"] = fbId;
    w.on("USER_INFO", r.dump());
    w.h.load("firstScene");
    SecurePlayerPrefs::SetString("TOKEN", "tok-1");
    w.h.load("LobiScene");
    w.waitFor([&] { return w.sent("USER_INFO").size() == 1; });
    w.settle(80);
}

TEST(MenuBarScript, LogoutEndsTheSessionHereAndOnTheServer) {
    World w;
    w.on("LOGOUT", screentest::reply("OK"));
    lobby(w);
    for (const char* key : kUserScopedKeys) SecurePlayerPrefs::SetString(key, "left over");
    // Comes after the loop, which would overwrite the token if TOKEN is among the user keys; the
    // request below must carry tok-1.
    SecurePlayerPrefs::SetString("TOKEN", "tok-1");
    SecurePlayerPrefs::SetString("PRIVACY_POLICY", "https://kelvora.example/privacy");
    GameConstantData::MyFriendsList.push_back({});
    w.h.tap("MenuBtn");
    EXPECT_TRUE(w.h.shown("MenuBarPanel"));
    EXPECT_TRUE(w.h.shown("ClosePanel"));
    w.h.tap("LogoutBtn");
    ASSERT_TRUE(w.waitFor([&] { return w.sent("LOGOUT").size() == 1; }));
    EXPECT_EQ(fieldOf(w.sent("LOGOUT")[0], "token"), "tok-1");
    for (const char* key : kUserScopedKeys) EXPECT_EQ(SecurePlayerPrefs::GetString(key), "") << key;
    // The policy address belongs to the installation and not to the player, so logging out must
    // leave it in place.
    EXPECT_EQ(SecurePlayerPrefs::GetString("PRIVACY_POLICY"), "https://kelvora.example/privacy");
    EXPECT_TRUE(GameConstantData::MyFriendsList.empty());
    EXPECT_NE(w.h.scene(), "LobiScene");
}

TEST(MenuBarScript, PagesOpenFromTheStoredAddressesAndTheMenuCloses) {
    World w;
    lobby(w);
    struct Case {
        const char* entry;
        const char* key;
    } cases[] = {{"HowToWinBtn", "HOW_TO_WIN"},
                 {"TermsBtn", "TERMS_N_CONDITION"},
                 {"PrivacyBtn", "PRIVACY_POLICY"},
                 {"AboutBtn", "ABOUT_US"}};
    for (const auto& c : cases) {
        SecurePlayerPrefs::SetString(c.key, std::string("https://kelvora.example/") + c.key);
        w.h.tap("MenuBtn");
        w.h.tap(c.entry);
        EXPECT_EQ(w.h.engine().device().openedURLs().back(),
                  std::string("https://kelvora.example/") + c.key);
        EXPECT_FALSE(w.h.shown("MenuBarPanel")) << c.entry;
        EXPECT_FALSE(w.h.shown("ClosePanel")) << c.entry;
    }
    // With no stored address the entry opens nothing, yet the menu still closes. The count is
    // compared because the pages opened by the loop stay in the list.
    SecurePlayerPrefs::SetString("ABOUT_US", "");
    const size_t before = w.h.engine().device().openedURLs().size();
    w.h.tap("MenuBtn");
    w.h.tap("AboutBtn");
    EXPECT_EQ(w.h.engine().device().openedURLs().size(), before);
    EXPECT_FALSE(w.h.shown("MenuBarPanel"));
}

TEST(MenuBarScript, PlayersFromTheSocialNetworkHaveNoPasswordToChange) {
    for (const char* fb : {"", "fb-31"}) {
        World w;
        lobby(w, fb);
        w.h.tap("MenuBtn");
        EXPECT_EQ(w.h.shown("ChangPasswordBtn"), std::string(fb).empty()) << fb;
    }
}

TEST(SettingPanelScript, SwitchesFlipTheirPreferenceAndMark) {
    World w;
    lobby(w);
    // Stored before the panel opens, since the marks checked first come from these values. One of
    // them is 0, so both kinds of mark are seen.
    SecurePlayerPrefs::SetInt("MUSIC_ON", 1);
    SecurePlayerPrefs::SetInt("SOUND_ON", 1);
    SecurePlayerPrefs::SetInt("NOTIFICATION_ON", 0);
    w.h.tap("SettingsButton");
    ASSERT_TRUE(w.h.shown("SettingPanel"));
    EXPECT_EQ(w.h.sprite("notificationBtn"), "images/new/unselected_box");
    EXPECT_EQ(w.h.sprite("soundBtn"), "images/new/selected_box");
    w.h.tap("musicBtn");
    EXPECT_EQ(SecurePlayerPrefs::GetInt("MUSIC_ON"), 0);
    EXPECT_EQ(w.h.sprite("musicBtn"), "images/new/unselected_box");
    w.h.tap("musicBtn");
    EXPECT_EQ(SecurePlayerPrefs::GetInt("MUSIC_ON"), 1);
    EXPECT_EQ(w.h.sprite("musicBtn"), "images/new/selected_box");
    w.h.tap("notificationBtn");
    EXPECT_EQ(SecurePlayerPrefs::GetInt("NOTIFICATION_ON"), 1);
    EXPECT_EQ(SecurePlayerPrefs::GetInt("SOUND_ON"), 1);
}

TEST(ErrorMessagePanel, ShowsItsMessageAndCloses) {
    World w;
    lobby(w);
    w.h.object("ErrorMsgPanel").setActive(true);
    w.h.frames(1);
    w.h.controller<ErrorMessagePanel>("ErrorMsgPanel").ShowMessage("Could not load.");
    EXPECT_EQ(w.h.text("MsgText"), "Could not load.");
    // Searched for under the panel, so that a CloseBtn elsewhere in the scene cannot be tapped
    // instead.
    engine::GameObject* close = w.h.object("ErrorMsgPanel").findDescendant("CloseBtn");
    ASSERT_TRUE(w.h.engine().input().tap(close));
    EXPECT_FALSE(w.h.shown("ErrorMsgPanel"));
    w.h.object("ErrorMsgPanel").setActive(true);
    w.h.frames(1);
    // The back key is used up by the open panel: the lobby stays loaded and the quit question does
    // not appear.
    w.h.back();
    EXPECT_FALSE(w.h.shown("ErrorMsgPanel"));
    EXPECT_EQ(w.h.scene(), "LobiScene");
    EXPECT_FALSE(w.h.shown("QuitApplication"));
}

}  // namespace

namespace {

// Opening the history closes the menu, so a single back press has just the history to close and
// must not go on to the quit question.
TEST(MenuBarScript, TheBackKeyClosesTheGameHistoryOpenedFromTheMenu) {
    World w;
    lobby(w);
    w.h.tap("MenuBtn");
    w.h.tap("GameHistoryBtn");
    EXPECT_TRUE(w.h.shown("GameHistoryPanel"));
    EXPECT_FALSE(w.h.shown("MenuBarPanel"));
    w.h.back();
    EXPECT_FALSE(w.h.shown("GameHistoryPanel"));
    EXPECT_FALSE(w.h.shown("QuitApplication"));
}

}  // namespace
