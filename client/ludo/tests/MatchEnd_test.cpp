// The end of a Ludo match on the real "GameScene": the result panel for the winner and the
// loser, a four-player and a practice result, the draw, the dice check on both panels, and
// the ways out (quit mid-match, the result's lobby button).
#include "ludo/tests/LudoTableFixture.h"
#include "ludo/winnerPanelScript.h"
#include "match/DiceCheck.h"
#include "matchlink/tests/FakeRoomClient.h"

namespace {

// Records chat among the other calls, so a test sees what was sent before a disconnect.
struct OrderedRoomClient : FakeRoomClient {
    // The base call keeps the fake's own handling of chat, and the extra record puts the text into
    // the same list as the disconnect, as the first argument of a "chat" entry. The quit test
    // reads the order of the two from there.
    void sendChat(const std::string& text) override {
        FakeRoomClient::sendChat(text);
        record("chat", text);
    }
};

// The seed revealed when a match ends and, below it, the commitment announced at the deal. They
// belong together: the tests expect "Dice verified" from this pair, and the rolls they send are
// chosen to fit this seed or to miss it.
const std::string kZeroSeed(64, '0');
const std::string kZeroCommitment =
    "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925";

// Setup only swaps the room client and leaves opening the screen to each test, because some must
// set the game type first. The usual order is then open(), seat(), deal(), some dice rolls, and a
// message that ends the match.
class MatchEnd : public LudoTable {
  protected:
    void SetUp() override {
        LudoTable::SetUp();
        // Ownership goes to whoever asked for the client, and "fake" only watches the newest one.
        // A test that opens the screen again must therefore go through "fake" and not keep an
        // older pointer.
        engine::RoomClient::setFactory([this] {
            auto c = std::make_unique<OrderedRoomClient>();
            fake = c.get();
            return c;
        });
    }
    void deal() {
        // The match id and the commitment have to arrive before the first roll, since the verdict
        // at the end names this match and counts its rolls from here.
        says({{"TAG", "START_DEAL"}, {"MATCH_ID", "ludo-77ab"}, {"COMMITMENT", kZeroCommitment}});
        h.frames(1);
    }
    // A result listing (id, name) pairs in the order given, the first placed "1".
    void result(const std::vector<std::pair<std::string, std::string>>& ranking,
                const std::string& seed = kZeroSeed) {
        // The place comes from the order of the pairs: {"17", "30"} gives 17 position "1" and 30
        // position "2". A result whose list order and places differ has to be written out by hand.
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 0; i < ranking.size(); ++i)
            list.push_back({{"PLAYER_ID", ranking[i].first},
                            {"POSITION", std::to_string(i + 1)},
                            {"DISPLAY_NAME", ranking[i].second}});
        says({{"TAG", "WINNER_PLAYER"},
              {"VALUE", "90"},
              {"RESULT", list},
              {"MATCH_ID", "ludo-77ab"},
              {"SEED", seed}});
        h.frames(1);
    }
    // Names in the order the result panel lists them. Every child of the container must have a
    // "Name" with a text, as neither is checked for null.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& row : h.object("Container").children())
            out.push_back(row->findDescendant("Name")->text()->value);
        return out;
    }
};

}  // namespace

TEST_F(MatchEnd, TheWinnerIsCelebratedByPlaceNotByWhereTheServerListsThem) {
    struct Case {
        const char* name;
        int gameType;
        std::vector<nlohmann::json> entries;  // in the server's order
        // The two differ in the four-player win, where the animation and the clap run but WinText
        // stays hidden.
        bool winText, celebrated;
        // The name as the panel must show it, first letter raised: the server's "ravi" becomes
        // "Ravi".
        std::string winner;
        // The other players by place. The winner has the name label and is not repeated here.
        std::vector<std::string> rows;
    } cases[] = {
        {"local first and placed 1",
         GameConstantData::OneToOne,
         {{{"PLAYER_ID", "17"}, {"POSITION", "1"}, {"DISPLAY_NAME", "Asha"}},
          {{"PLAYER_ID", "30"}, {"POSITION", "2"}, {"DISPLAY_NAME", "Ravi"}}},
         true,
         true,
         "Asha",
         {"Ravi"}},
        {"local listed last and lost",
         GameConstantData::OneToOne,
         {{{"PLAYER_ID", "30"}, {"POSITION", "1"}, {"DISPLAY_NAME", "Ravi"}},
          {{"PLAYER_ID", "17"}, {"POSITION", "2"}, {"DISPLAY_NAME", "Asha"}}},
         false,
         false,
         "Ravi",
         {"Asha"}},
        {"local placed 1 but listed last",
         GameConstantData::OneToOne,
         {{{"PLAYER_ID", "30"}, {"POSITION", "2"}, {"DISPLAY_NAME", "Ravi"}},
          {{"PLAYER_ID", "17"}, {"POSITION", "1"}, {"DISPLAY_NAME", "Asha"}}},
         true,
         true,
         "Asha",
         {"Ravi"}},
        {"names as the seats write them",
         GameConstantData::OneToOne,
         {{{"PLAYER_ID", "30"}, {"POSITION", "1"}, {"DISPLAY_NAME", "ravi"}},
          {{"PLAYER_ID", "17"}, {"POSITION", "2"}, {"DISPLAY_NAME", "asha"}}},
         false,
         false,
         "Ravi",
         {"Asha"}},
        {"four players, local won",
         GameConstantData::OneToFour,
         {{{"PLAYER_ID", "17"}, {"POSITION", "1"}, {"DISPLAY_NAME", "Asha"}},
          {{"PLAYER_ID", "30"}, {"POSITION", "2"}, {"DISPLAY_NAME", "Ravi"}},
          {{"PLAYER_ID", "31"}, {"POSITION", "3"}, {"DISPLAY_NAME", "Mina"}},
          {{"PLAYER_ID", "32"}, {"POSITION", "4"}, {"DISPLAY_NAME", "Dev"}}},
         false,
         true,
         "Asha",
         {"Ravi", "Mina", "Dev"}},
    };
    for (const auto& c : cases) {
        // Set before open(), so that the screen starts in the mode of this case.
        GameConstantData::GameType = c.gameType;
        open();
        // The count runs on through all the cases, so only the difference belongs to this one.
        const int claps = events.claps;
        // seat() is not called in this test, so the panel has to take its names from the result
        // itself.
        says({{"TAG", "WINNER_PLAYER"}, {"VALUE", "90"}, {"RESULT", c.entries}});
        h.frames(1);
        EXPECT_TRUE(h.shown("WinnerPanel")) << c.name;
        EXPECT_EQ(h.shown("WinText"), c.winText) << c.name;
        EXPECT_EQ(h.text("WinnerName"), c.winner) << c.name;
        EXPECT_EQ(h.text("WinAmount"), "90") << c.name;
        EXPECT_EQ(rows(), c.rows) << c.name;
        EXPECT_EQ(h.shown("WinnerAnimation"), c.celebrated) << c.name;
        EXPECT_EQ(events.claps - claps, c.celebrated ? 1 : 0) << c.name;
    }
}

// Whatever ends the match, no clock, sound, dice or offered goti runs on under it.
TEST_F(MatchEnd, TheTurnStopsUnderTheResultTheDrawAndAStoppedMatch) {
    struct Case {
        const char* name;
        std::string turnOf, seat;
        nlohmann::json end;
    } cases[] = {
        {"result during the local turn",
         "17",
         "CurrentPlayer",
         {{"TAG", "WINNER_PLAYER"},
          {"VALUE", "90"},
          {"RESULT", {{{"PLAYER_ID", "30"}, {"POSITION", "1"}, {"DISPLAY_NAME", "Ravi"}}}}}},
        {"draw during the opponent's turn", "30", "Opponent0", {{"TAG", "DRAW_GAME"}}},
        {"draw during the local turn", "17", "CurrentPlayer", {{"TAG", "DRAW_GAME"}}},
        {"server stopped during the local turn",
         "17",
         "CurrentPlayer",
         {{"TAG", "MATCH_STOPPED"}, {"MATCH_ID", "ludo-77ab"}, {"SEED", kZeroSeed}}},
        {"server stopped during the opponent's turn",
         "30",
         "Opponent0",
         {{"TAG", "MATCH_STOPPED"}, {"MATCH_ID", "ludo-77ab"}, {"SEED", kZeroSeed}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        seat(1, {{"30", 3}});
        deal();
        says({{"TAG", "TURN"}, {"PLAYER", c.turnOf}});
        says({{"TAG", "DICE_ROLL"}, {"PLAYER", c.turnOf}, {"VALUE", "4"}});
        says({{"TAG", "READY_GOTI"}, {"PLAYER", c.turnOf}, {"POSITION", "1"}, {"STEPS", {6}}});
        // The label starts at 30 and drops once a second, so after 3.5 seconds it has ticked three
        // times and shows 27.
        h.seconds(3.5);
        // These two must hold before the end message. Without a running clock and an offered goti,
        // the checks for their absence below would pass for nothing.
        ASSERT_EQ(textAt(c.seat + "/TimerText"), "27");
        ASSERT_TRUE(goti(c.seat + "/Goti1").animator->activeInHierarchy());
        says(c.end);
        h.frames(1);
        // Taken after the end message, so that only sounds played under the panel can raise the
        // count.
        const int sounds = events.clockSounds;
        // A clock left running would be 28.5 seconds old by then and show 2, with a sound for each
        // red second of a local turn.
        h.seconds(25);  // past the red last ten seconds
        EXPECT_FALSE(seatOf(c.seat).timerRunning());
        EXPECT_FALSE(seatOf(c.seat).isTimeOn);
        EXPECT_FALSE(shownAt(c.seat + "/TimerBg"));
        EXPECT_EQ(textAt(c.seat + "/TimerText"), "");
        EXPECT_FALSE(shownAt(c.seat + "/showArrow")) << "nothing points at the dice";
        EXPECT_EQ(events.clockSounds, sounds);
        EXPECT_FALSE(goti(c.seat + "/Goti1").animator->activeInHierarchy())
            << "the goti is no longer offered";
        h.tryTap("LudoDice");
        // The handler is called directly, so the move must be refused by the goti's own logic and
        // not just by the missing highlight.
        goti(c.seat + "/Goti1").TapGotiAction();
        h.frames(1);
        EXPECT_TRUE(sent("DICE_ROLL_DONE").empty()) << "no roll after the end";
        EXPECT_TRUE(sent("SELECT_GOTI").empty()) << "no move after the end";
    }
}

TEST_F(MatchEnd, APracticeResultNamesTheWinnerAndLeavesThePrizeLabelAsDesigned) {
    GameConstantData::GameType = GameConstantData::Practice;
    open();
    // Read before the result arrives, so the test does not depend on the wording in the scene.
    const std::string designed = h.text("WinAmount");
    // The message still carries the value "90", so an unchanged label shows that a practice result
    // does not write the prize. The local player is second here, hence no animation.
    result({{"cpu-1", "Computer"}, {"17", "Asha"}});
    EXPECT_EQ(h.text("WinnerName"), "Computer");
    EXPECT_EQ(h.text("WinAmount"), designed);
    EXPECT_FALSE(h.shown("WinnerAnimation"));
}

TEST_F(MatchEnd, TheResultPanelSaysWhetherTheDiceWereFair) {
    open();
    seat(1, {{"30", 3}});
    deal();
    EXPECT_EQ(h.text("DiceCheck"), "");
    // The zero seed's first rolls are 1 3 4.
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", "17"}, {"VALUE", "1"}});
    // Rolls are checked as one sequence for the whole table and not per player: this is roll 2,
    // and the seed gives 3 for it.
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", "30"}, {"VALUE", "3"}});
    result({{"17", "Asha"}, {"30", "Ravi"}});
    EXPECT_TRUE(h.shown("DiceCheck"));
    // Only the parts that matter are looked for; the exact sentence is checked in the log below.
    EXPECT_NE(h.text("DiceCheck").find("Dice verified"), std::string::npos) << h.text("DiceCheck");
    EXPECT_NE(h.text("DiceCheck").find("ludo-77ab"), std::string::npos);
    EXPECT_TRUE(h.shown("DiceCheckIcon"));
    EXPECT_EQ(h.sprite("DiceCheckIcon"), "Ludo/dice_verified");
    EXPECT_TRUE(h.log().contains("Dice verified: all 2 rolls of match ludo-77ab"));

    // The next deal clears the verdict; this time the second roll arrives altered.
    deal();
    EXPECT_FALSE(h.shown("WinnerPanel"));
    EXPECT_EQ(h.text("DiceCheck"), "");
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", "17"}, {"VALUE", "1"}});
    // The count started again with the new deal, so this is roll 2 once more. It shows 5 where the
    // seed gives 3, and the warning has to name both numbers.
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", "30"}, {"VALUE", "5"}});
    result({{"30", "Ravi"}, {"17", "Asha"}});
    EXPECT_EQ(h.text("DiceCheck"),
              "Warning: the dice of match ludo-77ab failed the fairness check (roll 2 showed 5, "
              "the seed gives 3)");
    EXPECT_EQ(h.sprite("DiceCheckIcon"), "Ludo/dice_warning");
}

TEST_F(MatchEnd, ADrawShowsTheDrawPanelWithItsDiceCheck) {
    open();
    seat(1, {{"30", 3}});
    deal();
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", "17"}, {"VALUE", "1"}});
    // The message carries no seed. The roll above fits the zero seed, but without a revealed seed
    // the panel must warn and not claim the dice were verified.
    says({{"TAG", "DRAW_GAME"}, {"MATCH_ID", "ludo-77ab"}});
    h.frames(1);
    EXPECT_TRUE(h.shown("drawGame"));
    EXPECT_FALSE(h.shown("WinnerPanel"));
    EXPECT_EQ(h.text("DrawDiceCheck"),
              "Warning: the dice of match ludo-77ab could not be checked (the server revealed no "
              "seed)");
    EXPECT_EQ(h.sprite("DrawDiceCheckIcon"), "Ludo/dice_warning");
    h.tap("DrawLobbyButton");
    h.frames(2);
    EXPECT_EQ(h.scene(), "LobiScene");
    // The match is already over, so leaving must not be reported to the room as quitting.
    EXPECT_TRUE(sent("LEAVE_GAME").empty());
}

// After a draw there is no match left to quit: the back key leaves at once, as after the
// result, instead of warning that the (returned) fee would be lost.
TEST_F(MatchEnd, TheBackKeyAfterADrawLeavesWithoutAsking) {
    open();
    seat(1, {{"30", 3}});
    deal();
    says({{"TAG", "DRAW_GAME"}, {"MATCH_ID", "ludo-77ab"}});
    h.frames(1);
    // Drops the calls made so far, so that the single disconnect counted below comes from the back
    // key.
    fake->clearCalls();
    h.back();
    h.frames(2);
    EXPECT_EQ(h.scene(), "LobiScene");
    EXPECT_TRUE(sent("LEAVE_GAME").empty());
    EXPECT_EQ(fake->callsOf("disconnect").size(), 1u);
}

// The server stopped mid-match: the player is told, with the dice check of the cut-off
// match, and the back key leaves without asking (there is no match left to quit).
TEST_F(MatchEnd, AStoppedMatchSaysSoAndTheBackKeyLeaves) {
    open();
    seat(1, {{"30", 3}});
    deal();
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", "17"}, {"VALUE", "1"}});
    // Unlike the draws above, the stop message reveals the seed, so the one roll made so far can
    // be verified.
    says({{"TAG", "MATCH_STOPPED"}, {"MATCH_ID", "ludo-77ab"}, {"SEED", kZeroSeed}});
    h.frames(1);
    EXPECT_TRUE(h.shown("stoppedGame"));
    EXPECT_FALSE(h.shown("WinnerPanel"));
    EXPECT_FALSE(h.shown("drawGame"));
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with "Dice verified".
    EXPECT_EQ(h.text("StopDiceCheck").rfind("Dice verified", 0), 0u) << h.text("StopDiceCheck");
    EXPECT_EQ(h.sprite("StopDiceCheckIcon"), "Ludo/dice_verified");
    fake->clearCalls();
    h.back();
    h.frames(2);
    EXPECT_EQ(h.scene(), "LobiScene");
    EXPECT_TRUE(sent("LEAVE_GAME").empty());
    EXPECT_EQ(fake->callsOf("disconnect").size(), 1u);
}

TEST_F(MatchEnd, QuittingMidMatchTellsTheRoomBeforeTheConnectionDrops) {
    open();
    seat(1, {{"30", 3}});
    deal();
    fake->clearCalls();
    h.back();
    ASSERT_TRUE(h.shown("QuitGamePanel"));
    h.tap("QuitNo");
    EXPECT_FALSE(h.shown("QuitGamePanel"));
    // The list holds chat as well as connection calls, so an empty one rules out both a message
    // and a disconnect.
    EXPECT_TRUE(fake->calls.empty()) << "staying sends nothing";
    h.back();
    h.tap("QuitYes");
    h.frames(2);
    // Exactly two calls, and their order is the point: after a disconnect the LEAVE_GAME message
    // could no longer reach the room, and the others would not learn that the player quit.
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[0].op, "chat");
    EXPECT_EQ(nlohmann::json::parse(fake->calls[0].first)["TAG"], "LEAVE_GAME");
    EXPECT_EQ(fake->calls[1].op, "disconnect");
    EXPECT_EQ(h.scene(), "LobiScene");
}

TEST_F(MatchEnd, TheResultsLobbyButtonLeavesWithoutTellingTheRoom) {
    open();
    seat(1, {{"30", 3}});
    deal();
    result({{"30", "Ravi"}, {"17", "Asha"}});
    // The result has been shown by now, so the lobby button may cause one disconnect and no
    // LEAVE_GAME.
    fake->clearCalls();
    h.tap("LobbyButton");
    h.frames(2);
    EXPECT_TRUE(sent("LEAVE_GAME").empty());
    EXPECT_EQ(fake->callsOf("disconnect").size(), 1u);
    EXPECT_EQ(h.scene(), "LobiScene");
}
