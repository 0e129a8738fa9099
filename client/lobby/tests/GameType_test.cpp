/*
 * Checks the game-type card and the controller of its screen on objects built by hand. A card
 * turns its fee and prize texts into the match's amounts and starts the match, or does nothing
 * when a text is unusable.
 */
#include "lobby/GameType.h"

#include <gtest/gtest.h>

#include "lobby/gameTypeScript.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

// A game-type card built in code: the card screen has no scene file of its own.
GameType& card(World& w, const std::string& fee, const std::string& prize) {
    w.h.load("firstScene");
    auto& e = w.h.engine();
    auto* root = e.createObject("Card");
    // The texts are created before the controller is added, so that it finds them by name when it
    // starts.
    for (auto [name, value] :
         {std::pair{"Type", ""}, {"EntryFee", fee.c_str()}, {"winnerCoin", prize.c_str()}})
        e.createObject(name, root)->addText().value = value;
    auto& c = root->addController<GameType>();
    w.h.frames(1);
    return c;
}

TEST(GameType, SelectCoinTakesTheCardsFeeAndPrizeAndStartsTheMatch) {
    World w;
    auto& c = card(w, "50", "90");
    c.updateGameType();
    EXPECT_EQ(w.h.text("Type"), "1 on 1");
    c.selectCoin();
    w.h.frames(1);
    EXPECT_EQ(GameConstantData::entryFee, 50);
    EXPECT_EQ(GameConstantData::winingAmount, 90);
    // The scene change gets a second frame after the choice.
    w.h.frames(1);
    EXPECT_EQ(w.h.scene(), "GameScene");
}

TEST(GameType, ACardWithoutWholeNumbersStartsNothing) {
    // "fifty" is no number, while -50 and -90 are whole numbers with an unusable sign. Each row
    // pairs one bad text with a good one, and both amounts must still stay 0, so nothing is half
    // written.
    for (auto [fee, prize] : {std::pair{"fifty", "90"}, {"-50", "90"}, {"50", "-90"}}) {
        World w;
        auto& c = card(w, fee, prize);
        c.selectCoin();
        w.h.frames(1);
        EXPECT_EQ(GameConstantData::entryFee, 0) << fee;
        EXPECT_EQ(GameConstantData::winingAmount, 0) << prize;
        EXPECT_NE(w.h.scene(), "GameScene") << fee << " " << prize;
    }
}

TEST(gameTypeScript, HidesItsMenuAndGoesBackToTheLobby) {
    World w;
    w.h.load("firstScene");
    auto& e = w.h.engine();
    auto* root = e.createObject("CardScreen");
    // Both panels must exist before the controller is added, because its Awake asks for them by
    // name.
    e.createObject("MenuBarPanel", root);
    e.createObject("ClosePanel", root);
    root->addController<gameTypeScript>();
    w.h.frames(1);
    EXPECT_FALSE(w.h.shown("MenuBarPanel"));
    EXPECT_FALSE(w.h.shown("ClosePanel"));
    w.h.back();
    // The back key is read in Update, so a frame has to run before the lobby can load.
    w.h.frames(1);
    EXPECT_EQ(w.h.scene(), "LobiScene");
}

}  // namespace
