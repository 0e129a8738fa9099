// The seat labels and dice of a turn, and the end of a match for the winner and the loser.
#include "snakes/PlayerScri.h"
#include "snakes/tests/SnakeTable.h"

class SnakeMatch : public SnakeTable {
  protected:
    void SetUp() override {
        SnakeTable::SetUp();
        open();
        events.log.clear();
    }
};

TEST_F(SnakeMatch, TheWinnerSeesName_PrizeAndTheCelebration) {
    says({{"TAG", "WINNER_PLAYERS"}, {"RESULT", kLocal}, {"VALUE", "90"}});
    h.frames(1);
    EXPECT_TRUE(h.shown("WinnerPanel"));
    EXPECT_EQ(h.text("WinnerName"), "asha");
    EXPECT_EQ(h.text("WinAmount"), "90");
    EXPECT_TRUE(h.shown("WinText"));
    EXPECT_TRUE(h.shown("WinnerAnimation"));
    EXPECT_EQ(events.log, std::vector<std::string>{"clap"});
}

TEST_F(SnakeMatch, TheLoserSeesTheOpponentAndNoPrizeAndNoCelebration) {
    says({{"TAG", "WINNER_PLAYERS"}, {"RESULT", kOpponent}, {"VALUE", "90"}});
    h.frames(1);
    EXPECT_TRUE(h.shown("WinnerPanel"));
    EXPECT_EQ(h.text("WinnerName"), "Ravi");
    EXPECT_EQ(h.text("WinAmount"), " ");
    EXPECT_FALSE(h.shown("WinText"));
    EXPECT_FALSE(h.shown("WinnerAnimation"));
    EXPECT_TRUE(events.log.empty()) << "no clapping for a lost match";
}

TEST_F(SnakeMatch, FeeLabelsShowTheEntryAndThePrizeOfTwoSeats) {
    says({{"TAG", "FEE_SUBMIT"}, {"PLAYER", kLocal}});
    h.frames(1);
    EXPECT_EQ(textAt("CurrentPlayer/joiningAmount"), "Joining Amount: 50");
    EXPECT_EQ(textAt("CurrentPlayer/winningAmount"), "Winning Amount : 90");
}

// The dice takes a tap only after this turn's value was announced, and reports that value.
TEST_F(SnakeMatch, TheDiceRollsOnlyTheValueOfThisTurn) {
    auto& seat = h.controller<PlayerScri>("CurrentPlayer");
    says({{"TAG", "TURN"}, {"PLAYER", kLocal}});
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", kLocal}, {"VALUE", "4"}});
    h.frames(1);
    seat.TapDiceAction();
    h.seconds(0.6);
    ASSERT_EQ(sent("DICE_ROLL_DONE").size(), 1u);
    EXPECT_EQ(sent("DICE_ROLL_DONE")[0].value("VALUE", ""), "4");
    says({{"TAG", "TURN"}, {"PLAYER", kLocal}});
    h.frames(1);
    seat.TapDiceAction();  // before the new turn's "DICE_ROLL"
    seat.TapDiceAction();
    h.seconds(0.6);
    EXPECT_EQ(sent("DICE_ROLL_DONE").size(), 1u) << "no roll without a value";
}

TEST_F(SnakeMatch, BackKeyWaitsForTheQuitDialogDuringPlay) {
    h.back();
    h.frames(1);
    EXPECT_TRUE(h.shown("QuitGamePanel"));
    EXPECT_EQ(h.scene(), "SnakeGame");
}
