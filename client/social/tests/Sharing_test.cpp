/*
 * Checks the ways an invitation leaves the app: the share screen, the invite panel in the lobby
 * and the challenge button on a friend's row. The first two compare the text handed to the
 * device's share call word for word, so a changed space or full stop fails them. Player values
 * travel through SecurePlayerPrefs, which a test either fills itself or lets the lobby's session
 * load fill.
 */
#include <gtest/gtest.h>

#include "core/SecurePlayerPrefs.h"
#include "social/FacebookFriendCell.h"
#include "social/tests/SocialTestKit.h"

using socialtest::json;
using socialtest::Lobby;
using socialtest::reply;

namespace {

// Fills what the session load would otherwise store, for a screen opened without the lobby.
void storeInvitationPrefs() {
    SecurePlayerPrefs::SetString("PLAYER_NAME", "Asha");
    SecurePlayerPrefs::SetString("REFREL_CODE", "ASHA4107");
    SecurePlayerPrefs::SetString("REFERRAL_COIN_FOR_OLD_PLAYER", "25");
    SecurePlayerPrefs::SetString("APP_DOWNLOAD_URL", "https://kelvora.example/download");
}

// Gives "" when nothing was shared, so the comparison fails instead of back() being called on an
// empty list.
std::string lastShare(engine::SceneHarness& h) {
    const auto& shares = h.engine().device().shares();
    return shares.empty() ? "" : shares.back().text;
}

}  // namespace

TEST(ShareRefrelCode, ShowsTheCodeSharesTheInvitationWordForWordAndBackReturnsToTheLobby) {
    screentest::World w;
    // Registration has to come before the load, which creates the screen's controllers.
    socialtest::registerSocial();
    storeInvitationPrefs();
    w.h.load("ShareApp");
    EXPECT_EQ(w.h.text("refrelCode"), "ASHA4107");
    w.h.tap("ShareBtn");
    EXPECT_EQ(lastShare(w.h),
              "Asha invited you to play Kelvora-First ever real money ludo game.Enter referral "
              "code 'ASHA4107' & get signup bonus of flat Rs.25. Download Now: "
              "https://kelvora.example/download");
    w.h.back();
    w.h.frames(3);
    EXPECT_EQ(w.h.scene(), "LobiScene");
}

TEST(InviteFacebookFriends, SharesTheFriendsInvitationWordForWord) {
    Lobby l;
    // The session load stored the player's values; the text is built from them.
    EXPECT_EQ(l.pref("REFREL_CODE"), "ASHA4107");
    // Replaces the name from the session load so that the text starts with a known one.
    SecurePlayerPrefs::SetString("PLAYER_NAME", "Asha");
    l.h().object("InviteFacebookPanel").setActive(true);
    l.h().tap("AddFriendBtn");
    EXPECT_EQ(lastShare(l.h()),
              "Asha invited you to play Kelvora. Please enter referral code ASHA4107 and get free "
              "25 Rs worth of coins. Please download the game from: "
              "https://kelvora.example/download");
    l.call("InviteFacebookPanel", "HideInvitePanel");
    EXPECT_FALSE(l.h().shown("InviteFacebookPanel"));
}

TEST(FacebookFriendCell, ShowsTheFriendAndChallengesThemToAPrivateTable) {
    Lobby l;
    l.h().object("InviteFacebookPanel").setActive(true);
    engine::GameObject* row =
        l.h().engine().instantiate("_social/FriendCell", &l.h().object("FriendList"));
    ASSERT_NE(row, nullptr);
    auto* cell = row->controller<FacebookFriendCell>();
    ASSERT_NE(cell, nullptr);
    // An address that answers with no picture: the row keeps the one it had.
    cell->UpdateCell("fb-77", "Ravi", "http://127.0.0.1:1/none.png", false);
    EXPECT_EQ(l.pref("OPPONENT_ID"), "fb-77");
    EXPECT_EQ(socialtest::labelIn(*row, "playerName"), "Ravi");
    EXPECT_FALSE(row->findDescendant("OnlineText")->activeSelf());
    EXPECT_FALSE(row->findDescendant("onlineIcon")->activeSelf());
    // Waits so that the failed picture request can finish; checked at once, the default picture
    // would prove nothing.
    l.w.settle(300);
    EXPECT_EQ(row->findDescendant("playerImage")->image()->sprite, "images/user-default");
    // Reuses the same row for a second friend; the challenge below must carry fb-78, not the
    // earlier fb-77.
    cell->UpdateCell("fb-78", "Meena", "", true);
    EXPECT_TRUE(row->findDescendant("OnlineText")->activeSelf());

    l.h().frames(2);
    l.h().tap("ChallengeBtn");
    EXPECT_EQ(l.pref("CHALLENGE_FRIEND"), "CHALLENGE_FRIEND");
    EXPECT_EQ(l.pref("FB_FRND_ID"), "fb-78");
    EXPECT_EQ(l.pref("GAME_TYPE"), "PRIVATE");
    EXPECT_TRUE(l.h().shown("CreatePrivateTablePanel"));
    EXPECT_FALSE(l.h().shown("InviteFacebookPanel"));
}
