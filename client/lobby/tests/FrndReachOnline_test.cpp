/*
 * Checks the pop-up that offers a challenge to a friend who is online. Accepting stores the table
 * type and loads the match, dismissing hides the pop-up and loads nothing, and a picture that
 * cannot be loaded gives way to the default.
 */
#include "lobby/FrndReachOnline.h"

#include <gtest/gtest.h>

#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

struct OnlineFriend {
    World w;
    FrndReachOnline* popUp = nullptr;
    OnlineFriend() {
        w.h.load("LobiScene");
        // Raised together with the pop-up, so that the dismiss test can see both disappear.
        w.h.object("ClosePanel").setActive(true);
        w.h.object("FrndReachOnlinePanel").setActive(true);
        w.h.frames(1);
        popUp = &w.h.controller<FrndReachOnline>("FrndReachOnlinePanel");
    }
};

TEST(FrndReachOnline, TheChallengeOpensTheFriendsRoomAndLaterJustCloses) {
    {
        OnlineFriend f;
        f.w.h.tap("ChallengeBtn");
        f.w.h.frames(2);
        EXPECT_EQ(SecurePlayerPrefs::GetString("PRIVATE_TABLE_TYPE"), "FB_FRIEND_ONLINE");
        EXPECT_TRUE(f.w.h.log().contains("GameScene"));
    }
    OnlineFriend f;
    f.w.h.tap("DismissBtn");
    EXPECT_FALSE(f.w.h.shown("FrndReachOnlinePanel"));
    EXPECT_FALSE(f.w.h.shown("ClosePanel"));
    EXPECT_EQ(SecurePlayerPrefs::GetString("PRIVATE_TABLE_TYPE"), "");
    EXPECT_FALSE(f.w.h.log().contains("GameScene"));
}

TEST(FrndReachOnline, APictureThatCannotBeHadShowsTheDefault) {
    OnlineFriend f;
    // Another picture is set first, so the default seen later must have been put there by
    // loadImage.
    f.w.h.object("player_Image").image()->sprite = "Avtar/3";
    f.popUp->loadImage("file:///etc/passwd");
    // The fallback may arrive some frames later, so the test waits for it.
    ASSERT_TRUE(f.w.waitFor([&] { return f.w.h.sprite("player_Image") == "images/user-default"; }));
}

}  // namespace
