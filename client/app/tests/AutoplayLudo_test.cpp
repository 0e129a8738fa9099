// The autoplay player's choices at a Ludo table on the real "GameScene": roll only once the
// value is announced, prefer the goti that opens the number panel, then pick on the panel.
#include "app/AutoplayLudo.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/Controllers.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/ControllerRegistry.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "testing/SceneHarness.h"

namespace {

// Plays the server's part by feeding messages to the loaded scene, then asks the autoplay player
// what it would tap.
class AutoplayLudo : public ::testing::Test {
  protected:
    void SetUp() override {
        // The registry is global, so a static local registers the controllers once per process,
        // however many tests run.
        static const bool registered =
            (registerAllControllers(engine::ControllerRegistry::global()), true);
        (void)registered;
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("TESTPHRASE_AB");
        // Must equal the PLAYER_ID of one seat in ROOM_INFO, since the player taps only gotis
        // whose playerName is the stored id.
        SecurePlayerPrefs::SetString("PLAYER_ID", "17");
        h.load("GameScene");
        says({{"TAG", "ROOM_INFO"},
              {"ROOM_DATA",
               {{{"PLAYER_ID", "17"}, {"COLOR", "1"}}, {{"PLAYER_ID", "30"}, {"COLOR", "3"}}}}});
        says({{"TAG", "START_DEAL"}});
    }
    void says(const nlohmann::json& m) {
        GameDelegate::chatRecived("#server", m.dump());
        // Lets the scene run two frames on the message before a test looks at it.
        h.frames(2);
    }
    // Joins object name and purpose so that one comparison checks both; an empty string means
    // there is nothing to tap.
    std::string next() {
        std::string what;
        engine::GameObject* o = autoplay::nextLudoTap(h.engine(), what);
        return o ? o->name() + ": " + what : "";
    }
    engine::SceneHarness h;
};

TEST_F(AutoplayLudo, RollsWhenAnnouncedThenOpensTheNumberPanelThenPicksOnIt) {
    says({{"TAG", "TURN"}, {"PLAYER", "17"}});
    EXPECT_EQ(next(), "") << "no value announced yet";
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", "17"}, {"VALUE", "6"}});
    EXPECT_EQ(next(), "LudoDice: roll the dice");
    h.tap("LudoDice");
    h.seconds(0.6);
    EXPECT_EQ(next(), "") << "nothing to do until the server answers";

    // Puts goti 2 on step 5, so that it is on the board when the values arrive.
    says({{"TAG", "RESET_GOTI"}, {"PLAYER", "17"}, {"INDEX", "2"}, {"TO_POSITION", "5"}});
    says({{"TAG", "DICE_ROLL_DONE_COMPLETE"},
          {"PLAYER", "17"},
          {"VALUE", "3"},
          {"STEPS", {"6", "3"}}});
    says({{"TAG", "READY_GOTI"}, {"PLAYER", "17"}, {"POSITION", "1"}, {"STEPS", {"6", "3"}}});
    says({{"TAG", "READY_GOTI"}, {"PLAYER", "17"}, {"POSITION", "2"}, {"STEPS", {"6", "3"}}});
    // Goti 2 is on the board and holds two values, 6 and 3, so it replaces a goti picked earlier
    // in the loop. Both values fit from step 5.
    EXPECT_EQ(next(), "Goti2: move goti 2 from step 5");
    // Checked before the tap as well, so the later true can only come from opening the panel.
    EXPECT_FALSE(autoplay::ludoCondition(h.engine(), "number-panel"));
    std::string what;
    ASSERT_TRUE(h.engine().input().tap(autoplay::nextLudoTap(h.engine(), what)));
    h.frames(2);
    EXPECT_TRUE(autoplay::ludoCondition(h.engine(), "number-panel"));
    // From step 5 a 6 leads to 11, within the limit of 56, so the first button is taken and the 3
    // is not considered.
    EXPECT_EQ(next(), "NumberButton1: pick 6 on the number panel");
    EXPECT_FALSE(autoplay::ludoCondition(h.engine(), "end"));
    says({{"TAG", "DRAW_GAME"}});
    EXPECT_TRUE(autoplay::ludoCondition(h.engine(), "end"));
}

}  // namespace
