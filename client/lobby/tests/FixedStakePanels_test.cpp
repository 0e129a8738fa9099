/*
 * Drives the two fixed stake panels inside the lobby scene through one fixture: store a balance,
 * open the panel, tap a stake, then tap play or close. The results are read from the panel's coin,
 * the button sprites, the toast and the fee and prize left in GameConstantData. Both panels are
 * handled through their common type FixedStakePanel, so the same steps serve both.
 */
#include <gtest/gtest.h>

#include "lobby/OneOnOneScript.h"
#include "lobby/SelectAmoutPanel.h"
#include "platform/ScreenHelpers.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

const char* const kOff = "images/Button_coins";
const char* const kOn = "images/Button_coins_selected";

// The lobby with one of the fixed stake panels shown and opened with a title. The league
// panel's objects are named League..., the amount panel's Amount...
struct FixedPanel {
    World w;
    std::string prefix;
    FixedStakePanel* panel = nullptr;
    FixedPanel(const std::string& name, const std::string& coins)
        : prefix(name == "OneOnOnePanel" ? "League" : "Amount") {
        // Stored before the scene loads, so that everything in the lobby starts with this balance.
        SecurePlayerPrefs::SetString("PLAYER_COIN", coins);
        w.h.load("LobiScene");
        w.h.object(name).setActive(true);
        // One frame lets the newly shown panel start before its controller is used.
        w.h.frames(1);
        panel = w.h.object(name).controller<FixedStakePanel>();
        panel->Showpopup("Choose your stake");
    }
    // The button's object name, such as "LeagueStake50" or "AmountStake50".
    std::string stake(int coins) const { return prefix + "Stake" + std::to_string(coins); }
    std::string sprite(int coins) const { return w.h.sprite(stake(coins)); }
    std::string title() const { return screen::textOf(panel->Title); }
    bool loadedMatch() { return w.h.log().contains("GameScene"); }
};

// The league panel replaces the title it is given with its own and starts at 10; the amount panel
// shows the given title and starts at 50.
TEST(FixedStakePanels, OpenWithTheirTitleAndTheFirstStakeChosen) {
    {
        FixedPanel p("OneOnOnePanel", "0");
        EXPECT_EQ(p.title(), "Play Real Money League");
        EXPECT_EQ(p.panel->coin, 10);
        EXPECT_EQ(p.sprite(10), kOn);
        for (int coins : {50, 100, 200, 500, 1000}) EXPECT_EQ(p.sprite(coins), kOff) << coins;
    }
    FixedPanel p("SelectAmoutPanel", "0");
    EXPECT_EQ(p.title(), "Choose your stake");
    EXPECT_EQ(p.panel->coin, 50);
    EXPECT_EQ(p.sprite(50), kOn);
    // Reopening after another choice starts again from the first stake.
    p.w.h.tap(p.stake(500));
    EXPECT_EQ(p.sprite(500), kOn);
    EXPECT_EQ(p.sprite(50), kOff);
    p.panel->Showpopup("Again");
    EXPECT_EQ(p.panel->coin, 50);
    EXPECT_EQ(p.sprite(500), kOff);
}

TEST(FixedStakePanels, PlayNowChecksTheStakeAndTheWalletAndPricesTheTableForItsSeats) {
    struct Case {
        const char* panel;
        const char* coins;
        int stake;  // tapped; 0: the choice is cleared
        int seats;
        const char* toast;  // nullptr: the match loads
        int fee;
        int prize;
    };
    const char* const kShort = "You do not have sufficient coin.";
    const char* const kNone = "First select the coin to start game.";
    // The prize is the pot less 10 %: 200 at two seats gives 400 - 40 = 360, and 1000 at four
    // seats gives 4000 - 400 = 3600. Refused rows expect 0 for both amounts.
    const Case cases[] = {
        {"OneOnOnePanel", "1000", 200, 2, nullptr, 200, 360},
        {"OneOnOnePanel", "1000", 1000, 4, nullptr, 1000, 3600},
        {"OneOnOnePanel", "10", 10, 2, nullptr, 10, 18},  // exactly enough
        {"OneOnOnePanel", "499", 500, 2, kShort, 0, 0},
        {"OneOnOnePanel", "", 10, 2, kShort, 0, 0},
        {"OneOnOnePanel", "1000", 0, 2, kNone, 0, 0},
        {"SelectAmoutPanel", "500", 500, 2, nullptr, 500, 900},
        {"SelectAmoutPanel", "500", 100, 4, nullptr, 100, 360},
        {"SelectAmoutPanel", "199", 200, 2, kShort, 0, 0},
        {"SelectAmoutPanel", "1000", 0, 2, kNone, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + " " + c.coins + " " + std::to_string(c.stake));
        FixedPanel p(c.panel, c.coins);
        // Set after the panel has opened, so the prize has to be worked out from the seats in
        // force at the later taps.
        GameConstantData::UserLimit = c.seats;
        // Zeroed so that amounts from the row before cannot pass for this row's, and so that a
        // refusal can be seen to write nothing.
        GameConstantData::entryFee = 0;
        GameConstantData::winingAmount = 0;
        // Opening always chooses the first stake, so the state without a choice is made by writing
        // 0 to the panel directly.
        if (c.stake)
            p.w.h.tap(p.stake(c.stake));
        else
            p.panel->coin = 0;
        p.w.h.tap(p.prefix + "PlayNow");
        // The match scene loads in the frames after the tap, not within it.
        p.w.h.frames(2);
        if (c.toast) {
            // A refusal has to give its reason, load nothing and leave the panel open for another
            // try.
            EXPECT_EQ(p.w.toast(), c.toast);
            EXPECT_FALSE(p.loadedMatch());
            EXPECT_TRUE(p.w.h.shown(c.panel));
        } else {
            EXPECT_TRUE(p.loadedMatch());
        }
        EXPECT_EQ(GameConstantData::entryFee, c.fee);
        EXPECT_EQ(GameConstantData::winingAmount, c.prize);
    }
}

TEST(FixedStakePanels, TheCloseButtonsClearTheChoice) {
    for (const char* name : {"OneOnOnePanel", "SelectAmoutPanel"}) {
        SCOPED_TRACE(name);
        FixedPanel p(name, "1000");
        p.w.h.tap(p.stake(100));
        EXPECT_EQ(p.panel->coin, 100);
        p.w.h.tap(p.prefix + "Close");
        EXPECT_FALSE(p.w.h.shown(name));
        // With 0 the play button asks for a stake first, so a closed panel keeps no old choice
        // that could start a match.
        EXPECT_EQ(p.panel->coin, 0);
    }
}

}  // namespace
