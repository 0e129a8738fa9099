// The friend-challenge requests of the match screen against a loopback API server: the
// room code goes to "ChalengeToFb" (a refusal is shown as a toast) and "CHALLENGE" reports
// on the waiting overlay.
#include <gtest/gtest.h>

#include "core/GameDelegate.h"
#include "ludo/LudoControllers.h"
#include "match/MatchControllers.h"
#include "matchlink/MatchLinkControllers.h"
#include "matchlink/tests/FakeRoomClient.h"
#include "testing/ScreenTestKit.h"

namespace {

// Loads the real match screen with a fake room client, while API requests go to the replies
// scripted on w. Each test scripts its reply first, then fires the GameDelegate event that sends
// the request.
class FriendChallenge : public ::testing::Test {
  protected:
    void SetUp() override {
        registerMatchLinkControllers(engine::ControllerRegistry::global());
        registerLudoControllers(engine::ControllerRegistry::global());
        registerMatchControllers(engine::ControllerRegistry::global());
        // Has to be in place before a scene loads, so that a room client made there is the fake
        // one.
        engine::RoomClient::setFactory([] { return std::make_unique<FakeRoomClient>(); });
        // The requests are filled from these stored values; the tests look for "f9", "17", "fb17"
        // and "30" in the fields sent.
        for (auto [k, v] : std::vector<std::pair<const char*, const char*>>{
                 {"PLAYER_ID", "17"},
                 {"FB_FRND_ID", "f9"},
                 {"PLAYER_FBID", "fb17"},
                 {"OPPONENT_ID", "30"},
                 {"PRIVATE_TABLE_TYPE", "CHALLENGE_FRIEND"}})
            SecurePlayerPrefs::SetString(k, v);
    }
    void TearDown() override {
        engine::RoomClient::shutdown();
        engine::RoomClient::setFactory(nullptr);
    }
    // Reads the latest request with that tag. The "<not sent>" text keeps back() off an empty list
    // and makes a failed comparison explain itself.
    std::string field(const std::string& tag, const std::string& name) const {
        auto sent = w.sent(tag);
        return sent.empty() ? "<not sent>" : screentest::fieldOf(sent.back(), name);
    }
    screentest::World w;
};

TEST_F(FriendChallenge, TheNewRoomsCodeGoesToTheFriendAndARefusalIsShown) {
    w.on("ChalengeToFb", screentest::reply("FAIL", "Your friend is not online"));
    w.h.load("GameScene");
    GameDelegate::showSendTableCode("R1");
    // The reply arrives while frames run, so the test waits for its toast; by then the request is
    // on record and its fields can be read.
    ASSERT_TRUE(w.waitFor([&] { return w.toast() == "Your friend is not online"; }));
    EXPECT_EQ(field("ChalengeToFb", "room_id"), "R1");
    EXPECT_EQ(field("ChalengeToFb", "id"), "f9");
    EXPECT_EQ(field("ChalengeToFb", "sender_id"), "17");
}

TEST_F(FriendChallenge, AChallengeReportsOnTheWaitingOverlay) {
    w.on("CHALLENGE", screentest::reply("OK"));
    w.h.load("GameScene");
    GameDelegate::showFacebookRequestTable("R2");
    // Looks the text up anew at each call, so the waits below see the current wording.
    auto label = [&] {
        return w.h.object("loadingPanel").findDescendant("msgText")->text()->value;
    };
    ASSERT_TRUE(w.waitFor([&] { return label() == "Sent request successs please wait..."; }))
        << label();
    EXPECT_EQ(field("CHALLENGE", "ROOM_ID"), "R2");
    EXPECT_EQ(field("CHALLENGE", "FB_ID"), "fb17");
    EXPECT_EQ(field("CHALLENGE", "OPPONENT_ID"), "30");

    // Replaces the earlier reply for the same tag. The overlay still shows the success text, so
    // the change to "No such player" proves the second answer got through.
    w.on("CHALLENGE", screentest::reply("FAIL", "No such player"));
    GameDelegate::showFacebookRequestTable("R3");
    ASSERT_TRUE(w.waitFor([&] { return label() == "No such player"; })) << label();
}

}  // namespace
