/*
 * Checks the Ludo stake panel from opening to the start of a match. StakeLobby stores the server's
 * switches, captions and the wallet, loads the lobby, and open() runs one of its mode actions,
 * which brings up the panel. Tests then tap a stake and a button and compare captions, prices and
 * the entry fees written for the match. Preferences survive from one step to the next, so several
 * tests also check what closing or refusing leaves behind.
 */
#include <gtest/gtest.h>

#include "core/GameConstant.h"
#include "lobby/CreatePrivateTable.h"
#include "lobby/LobiScript.h"
#include "platform/ScreenHelpers.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

// Ascending, as openStakes() returns them, so the lists can be compared directly.
const std::vector<std::string> kAll{"50", "100", "250", "500", "1000", "2000"};

// The lobby with the server's tier switches and captions stored as a refresh stores them,
// and the stake panel opened by one of the lobby's mode actions.
struct StakeLobby {
    World w;
    CreatePrivateTable* panel = nullptr;

    // The three switches are stored as the given text, which lets a test pass "true" and see it
    // not count as "1". Everything is stored before the scene loads.
    StakeLobby(const std::string& normal, const std::string& gold, const std::string& prime,
               const std::string& coins = "5000") {
        SecurePlayerPrefs::SetString("LUDO_GAME", normal);
        SecurePlayerPrefs::SetString("LUDO_GOLD", gold);
        SecurePlayerPrefs::SetString("LUDO_PRIME_GAME", prime);
        SecurePlayerPrefs::SetString("LUDO_TEXT", "Classic");
        SecurePlayerPrefs::SetString("LUDO_GOLD_TEXT", "Gold");
        SecurePlayerPrefs::SetString("LUDO_PRIME_TEXT", "Prime");
        SecurePlayerPrefs::SetString("PLAYER_COIN", coins);
        w.h.load("LobiScene");
        panel = &w.h.controller<CreatePrivateTable>("CreatePrivateTablePanel");
    }
    // Runs the action by name on the lobby's own controller, then lets one frame pass before the
    // panel is read. A failed ASSERT_TRUE returns from here without stopping the calling test.
    void open(const std::string& mode) {
        ASSERT_TRUE(w.h.object("Canvas").controller<LobiScript>()->call(mode));
        w.h.frames(1);
    }
    std::vector<std::string> openStakes() const {
        std::vector<std::string> out;
        for (const std::string& s : kAll)
            if (w.h.interactable("Stake" + s)) out.push_back(s);
        return out;
    }
    std::string text(engine::GameObject* o) const { return screen::textOf(o); }
    bool loadedMatch() { return w.h.log().contains("GameScene"); }
};

TEST(StakePanel, OpensTheTiersTheServerSwitchesOnAndPricesTheTableForItsSeats) {
    struct Case {
        const char* mode;
        const char* normal;
        const char* gold;
        const char* prime;
        std::vector<std::string> open;
        const char* stake;  // tapped
        const char* invest;
        const char* earn;
    };
    // The payout is nine tenths of what all seats pay: at two seats 50 * 2 * 9 / 10 = 90, at four
    // 250 * 4 * 9 / 10 = 900.
    const Case cases[] = {
        {"one_on_one", "1", "1", "1", kAll, "50", "Invest:50", "Earn:90"},
        {"one_on_one", "1", "1", "1", kAll, "2000", "Invest:2000", "Earn:3600"},
        {"one_on_Four", "1", "1", "1", kAll, "250", "Invest:250", "Earn:900"},
        {"one_on_Four", "1", "1", "1", kAll, "1000", "Invest:1000", "Earn:3600"},
        {"one_on_one", "1", "0", "0", {"50", "100"}, "100", "Invest:100", "Earn:180"},
        {"one_on_Four", "0", "1", "0", {"250", "500"}, "500", "Invest:500", "Earn:1800"},
        // A closed tier takes no tap: the selection stays empty.
        {"one_on_one", "0", "0", "1", {"1000", "2000"}, "50", "Invest:0", "Earn:0"},
        {"one_on_one", "0", "0", "0", {}, "100", "Invest:0", "Earn:0"},
        // The prime switch is compared as the text the server sent.
        {"one_on_one", "1", "1", "true", {"50", "100", "250", "500"}, "1000", "Invest:0", "Earn:0"},
        // Friends' tables offer every stake, whatever the switches, at two seats.
        {"PlayWithFrnds", "0", "0", "0", kAll, "2000", "Invest:2000", "Earn:3600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.normal + c.gold + c.prime + " " + c.stake);
        StakeLobby l(c.normal, c.gold, c.prime);
        l.open(c.mode);
        EXPECT_EQ(l.openStakes(), c.open);
        l.w.h.tryTap(std::string("Stake") + c.stake);
        EXPECT_EQ(l.text(l.panel->Invest), c.invest);
        EXPECT_EQ(l.text(l.panel->Earn), c.earn);
        // The mark is expected just where the tap took effect. The tap target is "Stake50", while
        // the object that carries the coin sprite is named "50".
        const bool chosen = std::string(c.invest) != "Invest:0";
        EXPECT_EQ(l.w.h.sprite(c.stake),
                  chosen ? "images/Button_coins_selected" : "images/Button_coins");
    }
}

TEST(StakePanel, PublicAndFriendsTablesShowTheirOwnCaptionsAndActions) {
    StakeLobby l("1", "1", "1");
    l.open("one_on_Four");
    EXPECT_EQ(l.text(l.panel->Title), "One on four");
    EXPECT_EQ(l.w.h.sprite("TableImage"), "images/4-Players-Live");
    EXPECT_EQ(l.text(l.panel->ludoText), "Classic");
    EXPECT_EQ(l.text(l.panel->ludoGoldText), "Gold");
    EXPECT_EQ(l.text(l.panel->ludoPrimeText), "Prime");
    EXPECT_EQ(l.text(l.panel->midTitle),
              "Play Ludo with Real Players \n*Select Amount and Press Play Now");
    EXPECT_FALSE(l.w.h.shown("BottomPanel"));

    // Closing must drop the choice as well as the panel, or the next opening would begin with an
    // old mode and stake.
    l.w.h.tap("CloseStake");
    EXPECT_FALSE(l.w.h.shown("CreatePrivateTablePanel"));
    EXPECT_EQ(SecurePlayerPrefs::GetString("GAME_TYPE"), "");
    EXPECT_EQ(l.panel->coin, 0);

    // Reopened on the same panel, so the captions left by the four-player table have to be
    // replaced.
    l.open("PlayWithFrnds");
    EXPECT_EQ(l.text(l.panel->Title), "Play With Friends");
    EXPECT_EQ(l.w.h.sprite("TableImage"), "images/play-with-friends");
    for (auto* caption : {l.panel->ludoText, l.panel->ludoGoldText, l.panel->ludoPrimeText})
        EXPECT_EQ(l.text(caption), "Select Table");
    EXPECT_EQ(l.text(l.panel->midTitle),
              "Play Ludo with Friends \n*Select Amount and Press Play Now");
    EXPECT_TRUE(l.w.h.shown("BottomPanel"));
}

TEST(StakePanel, AChallengeHidesTheJoinActionAndMarksTheTable) {
    StakeLobby l("1", "1", "1");
    // Has to be stored before the action, which finds it there and marks the table with it.
    SecurePlayerPrefs::SetString("CHALLENGE_FRIEND", "CHALLENGE_FRIEND");
    l.open("ChallengeFB");
    EXPECT_FALSE(l.w.h.shown("BottomPanel"));
    EXPECT_EQ(SecurePlayerPrefs::GetString("PRIVATE_TABLE_TYPE"), "CHALLENGE_FRIEND");
    EXPECT_EQ(l.openStakes(), kAll);
}

TEST(StakePanel, PlayChecksTheStakeAndTheWalletBeforeTheMatchLoads) {
    struct Case {
        const char* coins;
        const char* stake;  // nullptr: none chosen
        const char* toast;  // nullptr: the match loads
    };
    // An empty wallet text counts as too few coins. The row without a stake has 500 coins, so the
    // choice is what is missing.
    const Case cases[] = {
        {"500", nullptr, "Please select bet amount."},
        {"49", "50", "You do not have sufficient coin."},
        {"", "50", "You do not have sufficient coin."},
        {"50", "50", nullptr},  // exactly the stake is enough
        {"5000", "500", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coins) + " " + (c.stake ? c.stake : "-"));
        StakeLobby l("1", "1", "1", c.coins);
        // 7 is no stake, so a refused play can be seen to have written nothing.
        GameConstantData::entryFee = GameConstant::entryFee = 7;
        l.open("one_on_one");
        if (c.stake) l.w.h.tap(std::string("Stake") + c.stake);
        l.w.h.tap("PlayNow");
        l.w.h.frames(2);
        if (c.toast) {
            EXPECT_EQ(l.w.toast(), c.toast);
            EXPECT_FALSE(l.loadedMatch());
            EXPECT_EQ(GameConstantData::entryFee, 7);
        } else {
            EXPECT_TRUE(l.loadedMatch());
            const int stake = std::stoi(c.stake);
            // Both settings classes receive the stake when the match starts.
            EXPECT_EQ(GameConstantData::entryFee, stake);
            EXPECT_EQ(GameConstant::entryFee, stake);
            EXPECT_EQ(GameConstantData::winingAmount, stake * 2 * 9 / 10);
        }
    }
}

TEST(StakePanel, JoiningAFriendsTableSkipsTheWalletCheck) {
    // With no coins at all the play button would refuse 1000; joining records the fee and loads
    // the match.
    StakeLobby l("1", "1", "1", "0");
    l.open("PlayWithFrnds");
    l.w.h.tap("Stake1000");
    l.w.h.tap("JoinTableButton");
    l.w.h.frames(2);
    EXPECT_EQ(SecurePlayerPrefs::GetString("PRIVATE_TABLE_TYPE"), "JOIN_TABLE");
    EXPECT_EQ(GameConstantData::entryFee, 1000);
    EXPECT_EQ(GameConstantData::UserLimit, 2);
    EXPECT_TRUE(l.loadedMatch());
}

// A short wallet is told first; a second later the add-cash panel takes the stake panel's
// place, unless the player closed the stake panel meanwhile.
TEST(StakePanel, AShortWalletOffersAddCashASecondLater) {
    for (bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed before the second" : "left open");
        // 40 coins are too few for the stake of 50, which sets off the delayed offer.
        StakeLobby l("1", "1", "1", "40");
        l.open("one_on_one");
        l.w.h.tap("Stake50");
        l.w.h.tap("PlayNow");
        EXPECT_EQ(l.w.toast(), "You do not have sufficient coin.");
        // The two waits, 0.9 and then 0.2, fall on either side of the one second mark.
        l.w.h.seconds(0.9);
        EXPECT_FALSE(l.w.h.shown("BuyCoinPanel"));
        EXPECT_TRUE(l.w.h.shown("CreatePrivateTablePanel"));
        if (closeFirst) l.w.h.tap("CloseStake");
        l.w.h.seconds(0.2);
        EXPECT_EQ(l.w.h.shown("BuyCoinPanel"), !closeFirst);
        // Gone in both runs: closed by the player in one, replaced by the add-cash panel in the
        // other.
        EXPECT_FALSE(l.w.h.shown("CreatePrivateTablePanel"));
        EXPECT_FALSE(l.loadedMatch());
    }
}

}  // namespace
