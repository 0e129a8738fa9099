// The local dice: a tap counts only after this turn's "DICE_ROLL"; the rolling faces, the
// final face and the usable values; an opponent's roll.
#include "ludo/PlayerScript.h"
#include "ludo/tests/LudoTableFixture.h"
#include "match/DiceSample.h"

namespace {

nlohmann::json turn(const std::string& p) {
    return {{"TAG", "TURN"}, {"PLAYER", p}};
}
nlohmann::json roll(const std::string& p, int v) {
    return {{"TAG", "DICE_ROLL"}, {"PLAYER", p}, {"VALUE", std::to_string(v)}, {"BOOSTER", "0"}};
}
nlohmann::json done(const std::string& p, int v, nlohmann::json steps) {
    return {{"TAG", "DICE_ROLL_DONE_COMPLETE"}, {"PLAYER", p}, {"VALUE", v}, {"STEPS", steps}};
}

}  // namespace

// A table with the local player 17 in colour 1 and player 30 in colour 3, whose seat is
// "Opponent0". The room client's record is cleared last, so the message counts in the tests start
// after the opening and seating.
class Dice : public LudoTable {
  protected:
    void SetUp() override {
        LudoTable::SetUp();
        open();
        seat(1, {{"30", 3}});
        fake->clearCalls();
    }
    // Returns whether the tap was accepted, and runs one frame in either case before the caller
    // looks at the results.
    bool tapDice() {
        const bool tapped = h.tryTap("LudoDice");
        h.frames(1);
        return tapped;
    }
    int sampleValue(const std::string& seat, int i) {
        return at(seat + "/DiceSample" + std::to_string(i)).controller<DiceSample>()->index;
    }
};

TEST_F(Dice, ATapBeforeThisTurnsRollIsRefusedAndTheAnnouncedValueIsSentOnce) {
    // This value comes ahead of the turn it would belong to, so the turn message must wipe it and
    // leave the dice refusing taps.
    says(roll("17", 5));
    says(turn("17"));
    EXPECT_EQ(seatOf("CurrentPlayer").dicNumber, 0) << "a new turn forgets the last value";
    EXPECT_FALSE(tapDice());
    EXPECT_TRUE(sent("DICE_ROLL_DONE").empty());
    // The turn itself is answered once, without a tap.
    ASSERT_EQ(sent("TURN_REQUEST_DONE").size(), 1u);

    says(roll("17", 6));
    EXPECT_TRUE(h.interactable("LudoDice"));
    EXPECT_TRUE(tapDice());
    ASSERT_EQ(sent("DICE_ROLL_DONE").size(), 1u);
    EXPECT_EQ(sent("DICE_ROLL_DONE")[0]["VALUE"], "6");
    EXPECT_EQ(sent("DICE_ROLL_DONE")[0]["PLAYER"], "17");
    EXPECT_FALSE(tapDice()) << "one tap per announced value";
    EXPECT_EQ(sent("DICE_ROLL_DONE").size(), 1u);

    // While it rolls the dice shows rolling faces, large; then the final face.
    h.seconds(0.1);
    // Only the prefix is checked, as the test does not fix which rolling face is up at this
    // moment.
    EXPECT_EQ(spriteAt("CurrentPlayer/PlayerDice").rfind("Dices/d-", 0), 0u);
    EXPECT_EQ(at("CurrentPlayer/PlayerDice").transform.scale, (engine::Vec2{1.5f, 1.5f}));
    // With the 0.1 s above, about 0.6 s have passed since the tap, enough for the roll to end and
    // the scale to return to 1.
    h.seconds(0.5);
    EXPECT_EQ(spriteAt("CurrentPlayer/PlayerDice"), "Dices/dice_6");
    EXPECT_EQ(at("CurrentPlayer/PlayerDice").transform.scale, (engine::Vec2{1, 1}));
    EXPECT_NE(std::find(events.log.begin(), events.log.end(), "roll 6"), events.log.end());

    // Player 17's second turn brings no "DICE_ROLL", so the 6 already used must not make the dice
    // tappable again.
    says(turn("30"));
    says(turn("17"));
    EXPECT_FALSE(tapDice()) << "the next turn waits for its own value";
    EXPECT_EQ(sent("DICE_ROLL_DONE").size(), 1u);
}

TEST_F(Dice, UsableValuesShowAsSmallDiceAndDisappearOneByOneAsTheyAreUsed) {
    says(turn("17"));
    says(roll("17", 6));
    tapDice();
    // The steps come as texts here and as numbers in the opponent's test below; both forms have to
    // fill the small dice.
    says(done("17", 6, {"6", "6", "x"}));
    h.seconds(0.6);
    EXPECT_TRUE(shownAt("CurrentPlayer/DiceSample1"));
    EXPECT_TRUE(shownAt("CurrentPlayer/DiceSample2"));
    EXPECT_FALSE(shownAt("CurrentPlayer/DiceSample3")) << "a value that is not a number is skipped";
    EXPECT_EQ(sampleValue("CurrentPlayer", 1), 6);
    EXPECT_EQ(spriteAt("CurrentPlayer/DiceSample2"), "Dices/dice_6");
    // Two sixes are usable, and one selection takes away only the first matching die; the second
    // stays until it is used too.
    GameDelegate::selectNumber(6);
    EXPECT_FALSE(shownAt("CurrentPlayer/DiceSample1"));
    EXPECT_TRUE(shownAt("CurrentPlayer/DiceSample2"));
    GameDelegate::selectNumber(6);
    EXPECT_FALSE(shownAt("CurrentPlayer/DiceSample2"));
}

TEST_F(Dice, AnOpponentsRollShowsAfterHalfASecondAndStaysUntilTheNextTurn) {
    says(turn("30"));
    // No "DICE_ROLL" is sent for player 30: the completed roll alone must set the face and the
    // small die, after the delay.
    says(done("30", 4, {4}));
    EXPECT_FALSE(shownAt("Opponent0/DiceSample1"));
    h.seconds(0.6);
    EXPECT_EQ(spriteAt("Opponent0/PlayerDice"), "Dices/dice_4");
    EXPECT_TRUE(shownAt("Opponent0/DiceSample1"));
    EXPECT_EQ(sampleValue("Opponent0", 1), 4);
    GameDelegate::selectNumber(4);
    EXPECT_TRUE(shownAt("Opponent0/DiceSample1")) << "used values stay on opponent seats";
    // The next player's turn, not the use of the value, clears an opponent's small dice.
    says(turn("17"));
    EXPECT_FALSE(shownAt("Opponent0/DiceSample1"));
    EXPECT_TRUE(sent("DICE_ROLL_DONE").empty()) << "an opponent's roll sends nothing";
}

TEST_F(Dice, ChatAndEmojiButtonsShowExceptAtPracticeTables) {
    EXPECT_TRUE(shownAt("CurrentPlayer/ChatBtn"));
    EXPECT_TRUE(shownAt("CurrentPlayer/EmojiBtn"));
    // Set before the second open(), so the scene comes up as a practice table.
    GameConstantData::GameType = GameConstantData::Practice;
    open();
    EXPECT_FALSE(shownAt("CurrentPlayer/ChatBtn"));
    EXPECT_FALSE(shownAt("CurrentPlayer/EmojiBtn"));
}
