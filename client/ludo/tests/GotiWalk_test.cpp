// Goti walks, cuts, instant resets and the stacking of gotis that share a cell.
#include "ludo/Board.h"
#include "ludo/tests/LudoTableFixture.h"

namespace {

// FROM_POSITION carries the goti's number, while the walk runs from LAST_POSITION to TO_POSITION.
// All three are sent as strings: goti 1 from 10 to 16 gives "1", "10" and "16".
nlohmann::json move(const std::string& player, int goti, int from, int to) {
    return {{"TAG", "MOVE_GOTI"},
            {"PLAYER", player},
            {"FROM_POSITION", std::to_string(goti)},
            {"LAST_POSITION", std::to_string(from)},
            {"TO_POSITION", std::to_string(to)}};
}
// Here the goti's number is in INDEX, and both numbers are plain JSON numbers, unlike those of a
// move.
nlohmann::json reset(const std::string& player, int goti, int to) {
    return {{"TAG", "RESET_GOTI"}, {"PLAYER", player}, {"INDEX", goti}, {"TO_POSITION", to}};
}

}  // namespace

class GotiWalk : public LudoTable {
  protected:
    void SetUp() override {
        LudoTable::SetUp();
        // The screen must be open before seating, because the seats are filled by a ROOM_INFO
        // message that the loaded scene handles.
        open();
        seat(1, {{"30", 3}});
    }
    engine::Vec2 cellAt(int n) { return Board::findCell(h.engine(), n)->worldPosition(); }
    engine::Vec2 worldAt(const std::string& p) { return at(p).worldPosition(); }
    engine::Vec2 scaleAt(const std::string& p) { return at(p).transform.scale; }
};

// The local seat plays from the corner tagged "Player1": start cell 28, so position p
// stands on cell 28 + p (less 52 past the end of the track).
TEST_F(GotiWalk, StepsOneCellEveryFifthOfASecondAndALaterMoveExtendsTheSameWalk) {
    says(reset("17", 1, 10));
    h.frames(2);
    // Drops whatever the reset raised, so the log holds the walk alone. Position 10 is cell 38,
    // which makes 39 the first step.
    events.log.clear();
    says(move("17", 1, 10, 16));
    EXPECT_EQ(events.log, std::vector<std::string>{"move 39"}) << "the first step is at once";
    const size_t routines = h.engine().scheduler().routineCount();
    for (int step = 2; step <= 3; ++step) {
        h.seconds(0.1);
        EXPECT_EQ(events.moves(), step - 1) << "not before 0.2 s";
        // The extra millisecond carries the clock safely past the 0.2 s mark, where rounding could
        // otherwise leave the step undone.
        h.seconds(0.1 + 1e-3);
        EXPECT_EQ(events.moves(), step);
    }
    // The message still says from 10, but the goti has already reached position 13. Only the
    // target may change: restarting at 10 would repeat cells in the log. The seven steps left take
    // 1.4 s, within the two seconds below.
    says(move("17", 1, 10, 20));  // while the walk runs
    EXPECT_EQ(h.engine().scheduler().routineCount(), routines) << "no second walk";
    h.seconds(2);
    std::vector<std::string> cells;
    for (int c = 39; c <= 48; ++c) cells.push_back("move " + std::to_string(c));
    EXPECT_EQ(events.log, cells);
    EXPECT_FALSE(goti("CurrentPlayer/Goti1").isMoving);
    EXPECT_EQ(goti("CurrentPlayer/Goti1").CellNumber, 48);
    EXPECT_EQ(worldAt("CurrentPlayer/Goti1"), cellAt(48));
}

TEST_F(GotiWalk, LeavingTheBaseIsOneStepOntoTheStartCell) {
    says(move("17", 2, -1, 0));
    h.seconds(1);
    // The log was not cleared after set-up, so this also shows that seating the players raises no
    // such events.
    EXPECT_EQ(events.log, (std::vector<std::string>{"move 28", "open"}));
    EXPECT_EQ(worldAt("CurrentPlayer/Goti2"), cellAt(28));
}

TEST_F(GotiWalk, AMoveToWhereTheGotiStandsOrOfAnotherPlayerOrGotiDoesNothing) {
    says(reset("17", 1, 5));
    h.frames(2);
    events.log.clear();
    const auto before = worldAt("CurrentPlayer/Goti1");
    says(move("17", 1, 5, 5));
    says(move("99", 1, 5, 9));  // nobody at the table
    says(move("17", 7, 5, 9));  // no such goti
    says({{"TAG", "MOVE_GOTI"}, {"PLAYER", "17"}, {"FROM_POSITION", "1"}, {"TO_POSITION", "x"}});
    // Long enough for several steps at 0.2 s each, so a walk started by mistake would show up in
    // the log.
    h.seconds(1);
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(worldAt("CurrentPlayer/Goti1"), before);
}

TEST_F(GotiWalk, ACutSendsTheGotiToItsBaseAtOnceWithCloseMoveAndCutInThatOrder) {
    const auto base = worldAt("Opponent0/Goti3");
    says(reset("30", 3, 12));
    h.frames(2);
    // Makes sure the goti really left its base; otherwise the return checked below would prove
    // nothing.
    ASSERT_NE(worldAt("Opponent0/Goti3"), base);
    events.log.clear();
    says(move("30", 3, 12, -1));
    // No time passes between the message and this check, so the cut must be finished while the
    // message is handled, without a walk back along the track.
    EXPECT_EQ(events.log, (std::vector<std::string>{"close", "move -1", "cut"}));
    EXPECT_EQ(worldAt("Opponent0/Goti3"), base);
    EXPECT_EQ(goti("Opponent0/Goti3").CellNumber, -1);
    EXPECT_EQ(goti("Opponent0/Goti3").currentPosition, -1);
}

TEST_F(GotiWalk, GotisSharingACellShrinkAndSpreadAndABaseGotiIsLeftAlone) {
    // Position 38 of "Player1" is cell 14.
    for (int g = 1; g <= 3; ++g) says(reset("17", g, 38));
    h.frames(2);
    const float d = 0.1f * Board::kWorldUnit;
    const engine::Vec2 c = cellAt(14);
    // Places are given in goti order: the first is shifted by minus d on both axes, the second by
    // plus d on both, the third by minus d in x and plus d in y. Inside this test the name hides
    // the fixture's at(), which worldAt and scaleAt still use.
    const std::vector<engine::Vec2> at = {
        {c.x - d, c.y - d}, {c.x + d, c.y + d}, {c.x - d, c.y + d}};
    for (int g = 1; g <= 3; ++g) {
        const std::string name = "CurrentPlayer/Goti" + std::to_string(g);
        EXPECT_EQ(scaleAt(name), (engine::Vec2{0.5f, 0.5f})) << name;
        EXPECT_EQ(worldAt(name), at[g - 1]) << name;
    }
    const auto base = worldAt("CurrentPlayer/Goti4");
    EXPECT_EQ(scaleAt("CurrentPlayer/Goti4"), (engine::Vec2{1, 1}));

    // Position 39 is cell 15, one step away, so goti 1 stands alone and regains full size. Goti 2
    // moves into the place goti 1 had, and goti 3 into that of goti 2.
    says(move("17", 1, 38, 39));  // one leaves: the other two take the first two places
    h.seconds(0.5);
    EXPECT_EQ(scaleAt("CurrentPlayer/Goti1"), (engine::Vec2{1, 1}));
    EXPECT_EQ(worldAt("CurrentPlayer/Goti1"), cellAt(15));
    EXPECT_EQ(worldAt("CurrentPlayer/Goti2"), at[0]);
    EXPECT_EQ(worldAt("CurrentPlayer/Goti3"), at[1]);
    EXPECT_EQ(worldAt("CurrentPlayer/Goti4"), base);
}
