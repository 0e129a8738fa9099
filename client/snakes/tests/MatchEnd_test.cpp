// The seat labels and dice of a turn, and the end of a match for the winner and the loser.
#include "snakes/PlayerScri.h"
#include "snakes/tests/SnakeTable.h"

class SnakeMatch : public SnakeTable {
  protected:
    // Each test starts with both players seated and an empty event log, so whole-log comparisons
    // see only what the test itself causes. The count of clock sounds is not reset here.
    void SetUp() override {
        SnakeTable::SetUp();
        open();
        events.log.clear();
    }
};

TEST_F(SnakeMatch, TheWinnerSeesName_PrizeAndTheCelebration) {
    // RESULT carries the winner's player id. With the local id the panel adds the prize and the
    // celebration, and VALUE reaches the WinAmount label unchanged.
    says({{"TAG", "WINNER_PLAYERS"}, {"RESULT", kLocal}, {"VALUE", "90"}});
    h.frames(1);
    EXPECT_TRUE(h.shown("WinnerPanel"));
    EXPECT_EQ(h.text("WinnerName"), "Asha") << "the stored name is \"asha\"";
    EXPECT_EQ(h.text("WinnerName"), textAt("CurrentPlayer/userName"));
    EXPECT_EQ(h.text("WinAmount"), "90");
    EXPECT_TRUE(h.shown("WinText"));
    EXPECT_TRUE(h.shown("WinnerAnimation"));
    // Compares the entire log, so a second clap or a stray move sound fails just as a missing clap
    // does.
    EXPECT_EQ(events.log, std::vector<std::string>{"clap"});
}

TEST_F(SnakeMatch, TheLoserSeesTheOpponentAndNoPrizeAndNoCelebration) {
    says({{"TAG", "WINNER_PLAYERS"}, {"RESULT", kOpponent}, {"VALUE", "90"}});
    h.frames(1);
    EXPECT_TRUE(h.shown("WinnerPanel"));
    EXPECT_EQ(h.text("WinnerName"), "Ravi");
    // The loser's label holds a single space, not an empty string, although VALUE is sent here
    // too.
    EXPECT_EQ(h.text("WinAmount"), " ");
    EXPECT_FALSE(h.shown("WinText"));
    EXPECT_FALSE(h.shown("WinnerAnimation"));
    EXPECT_TRUE(events.log.empty()) << "no clapping for a lost match";
}

// The fixture sets a fee of 50 and two seats: the stakes come to 100, and the prize label must
// read 90.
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
    // A new turn makes the last turn's 4 stale: until another DICE_ROLL arrives, neither of the
    // two taps may report it again.
    says({{"TAG", "TURN"}, {"PLAYER", kLocal}});
    h.frames(1);
    seat.TapDiceAction();  // before the new turn's "DICE_ROLL"
    seat.TapDiceAction();
    h.seconds(0.6);
    // sent() gathers the matching messages of both turns, so the 1 is still the first turn's
    // report; a reused value would make it 2.
    EXPECT_EQ(sent("DICE_ROLL_DONE").size(), 1u) << "no roll without a value";
}

TEST_F(SnakeMatch, BackKeyWaitsForTheQuitDialogDuringPlay) {
    h.back();
    h.frames(1);
    EXPECT_TRUE(h.shown("QuitGamePanel"));
    EXPECT_EQ(h.scene(), "SnakeGame");
}

// Once the match is over there is nothing left to quit: the back key leaves at once.
TEST_F(SnakeMatch, BackKeyLeavesAtOnceWhenTheMatchIsOver) {
    const nlohmann::json ends[] = {
        {{"TAG", "WINNER_PLAYERS"}, {"RESULT", kOpponent}, {"VALUE", "90"}},
        {{"TAG", "DRAW_GAME"}},
        {{"TAG", "MATCH_STOPPED"}, {"MATCH_ID", "snakes-5"}, {"SEED", std::string(64, '0')}},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.dump());
        // The round before ended in the lobby, so the table is loaded and seated afresh for each
        // ending.
        open();
        says(end);
        h.frames(1);
        h.back();
        h.frames(2);
        EXPECT_EQ(h.scene(), "LobiScene");
        EXPECT_TRUE(sent("LEAVE_GAME").empty());
    }
}

// Whatever ends the match, no clock, sound, highlight, dice or offered goti runs on under it.
TEST_F(SnakeMatch, TheTurnStopsUnderTheResultTheDrawAndAStoppedMatch) {
    struct Case {
        const char* name;
        // turnOf is the player id used in the messages, seat the scene object that shows this
        // player. The two must name the same side: 17 goes with CurrentPlayer, 30 with Opponent0.
        std::string turnOf, seat;
        nlohmann::json end;
    } cases[] = {
        {"result during the local turn",
         kLocal,
         "CurrentPlayer",
         {{"TAG", "WINNER_PLAYERS"}, {"RESULT", kOpponent}, {"VALUE", "90"}}},
        {"draw during the opponent's turn", kOpponent, "Opponent0", {{"TAG", "DRAW_GAME"}}},
        {"draw during the local turn", kLocal, "CurrentPlayer", {{"TAG", "DRAW_GAME"}}},
        {"server stopped during the local turn",
         kLocal,
         "CurrentPlayer",
         {{"TAG", "MATCH_STOPPED"}, {"MATCH_ID", "snakes-5"}, {"SEED", std::string(64, '0')}}},
        {"server stopped during the opponent's turn",
         kOpponent,
         "Opponent0",
         {{"TAG", "MATCH_STOPPED"}, {"MATCH_ID", "snakes-5"}, {"SEED", std::string(64, '0')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // events lives through the whole loop and its count is not reset between cases, so each
        // case compares with the count at its own start.
        const int clockSounds = events.clockSounds;
        says({{"TAG", "TURN"}, {"PLAYER", c.turnOf}});
        says({{"TAG", "DICE_ROLL"}, {"PLAYER", c.turnOf}, {"VALUE", "4"}});
        says({{"TAG", "READY_GOTI"}, {"PLAYER", c.turnOf}, {"POSITION", "1"}, {"STEPS", {4}}});
        h.seconds(3.5);
        // These two must hold before the end is sent. Otherwise the later checks for a stopped
        // clock and a hidden goti would also pass on a turn that never started.
        ASSERT_EQ(textAt(c.seat + "/TimerText"), "27");
        ASSERT_TRUE(goti(c.seat).animator->activeInHierarchy());
        says(c.end);
        h.frames(1);
        // Past the red last ten seconds; the blinking would have turned the highlight on.
        for (int i = 0; i < 10; ++i) {
            // Ten steps of 2.5 s add 25 s, which would bring a clock at 27 down to about 2.
            // Looking after each step gives a blinking highlight ten chances to be caught on.
            h.seconds(2.5);
            EXPECT_FALSE(at(c.seat + "/TimerBg").activeInHierarchy());
            EXPECT_FALSE(at(c.seat + "/Highlight").activeInHierarchy());
        }
        EXPECT_EQ(textAt(c.seat + "/TimerText"), "");
        EXPECT_EQ(events.clockSounds, clockSounds);
        EXPECT_FALSE(h.controller<BasePlay>(c.seat).isTimeOn);
        EXPECT_FALSE(goti(c.seat).animator->activeInHierarchy()) << "the goti is no longer offered";
        h.tryTap("LudoDice");
        // Called straight on the controller, so it is the goti that must refuse the move; a
        // covered or hidden button would not be enough.
        goti(c.seat).TapGotiAction();
        h.frames(1);
        EXPECT_TRUE(sent("DICE_ROLL_DONE").empty()) << "no roll after the end";
        EXPECT_TRUE(sent("SELECT_GOTI").empty()) << "no move after the end";
    }
}

// The server stopped mid-match: the player is told, with the dice check, and goes back to
// the lobby from there without telling the room anything.
TEST_F(SnakeMatch, AStoppedMatchSaysSoAndItsButtonLeaves) {
    says({{"TAG", "MATCH_STOPPED"}, {"MATCH_ID", "snakes-5"}, {"SEED", std::string(64, '0')}});
    h.frames(1);
    EXPECT_TRUE(h.shown("stoppedGame"));
    EXPECT_FALSE(h.shown("WinnerPanel"));
    // None of the messages open() sends carries a commitment, so the seed has nothing to be
    // compared with and the text has to say so.
    EXPECT_NE(h.text("StopDiceCheck").find("could not be checked"), std::string::npos)
        << "no commitment was dealt: " << h.text("StopDiceCheck");
    h.tap("StopLobbyButton");
    h.frames(2);
    EXPECT_EQ(h.scene(), "LobiScene");
    EXPECT_TRUE(sent("LEAVE_GAME").empty());
}

TEST_F(SnakeMatch, TheTopBarShowsTheTablesPriceBesideTheWallet) {
    // With a fee of 0 the label depends on the kind of table: practice reads "Free", a joined
    // private table stays blank. type is what gets stored as PRIVATE_TABLE_TYPE.
    struct Case {
        int gameType, fee;
        std::string type, shown;
    } cases[] = {
        {GameConstant::OneToOne, 100, "ghjghg", "100"},
        {GameConstant::Private, 250, "CREATE_TABLE", "250"},
        {GameConstant::Practice, 0, "ghjghg", "Free"},
        {GameConstant::Private, 0, "JOIN_TABLE", ""},  // the friend's fee is not known
    };
    for (const auto& c : cases) {
        GameConstant::GameType = c.gameType;
        GameConstant::entryFee = c.fee;
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", c.type);
        // The settings go in before the load, and open() is not used: the price must appear from
        // them alone, before the test feeds in a room message.
        h.load("SnakeGame");
        h.frames(1);
        EXPECT_EQ(textAt("Coin"), c.shown) << c.type << " " << c.fee;
        // The wallet comes from the stored PLAYER_COIN and stays 250 whatever the fee; in the
        // second case the two numbers merely coincide.
        EXPECT_EQ(textAt("userCoins"), "250");
    }
}
