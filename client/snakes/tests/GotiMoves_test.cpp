// Walks, ladder climbs and snake slides on the board, and the layout of gotis sharing a cell.
#include "snakes/tests/SnakeTable.h"

namespace {

nlohmann::json reset(const std::string& player, int to) {
    return {{"TAG", "RESET_GOTI"}, {"PLAYER", player}, {"INDEX", "1"}, {"TO_POSITION", to}};
}

}  // namespace

class GotiMoves : public SnakeTable {
  protected:
    void SetUp() override {
        SnakeTable::SetUp();
        open();
        events.log.clear();
    }
    engine::Vec2 gotiAt(const std::string& seat) { return at(seat + "/Goti1").worldPosition(); }
};

TEST_F(GotiMoves, ALadderClimbWaitsForTheWalkAndGlidesForOneSecond) {
    says(reset(kLocal, 4));
    h.frames(1);
    events.log.clear();
    says(move(kLocal, 4, 8, false));
    says(move(kLocal, 8, 34, true));  // sent right behind the walk
    h.seconds(0.5);
    EXPECT_EQ(events.log, (std::vector<std::string>{"move 5", "move 6", "move 7"}))
        << "the climb waits while the walk runs";
    h.seconds(0.4);  // the walk's last step has had its 0.2 s
    ASSERT_EQ(events.log.size(), 5u);
    EXPECT_EQ(events.log[4], "ladder 34");
    h.seconds(0.5);
    const engine::Vec2 mid = gotiAt("CurrentPlayer");
    EXPECT_GT(mid.y, cellAt(34).y + 10) << "half way up, not there at once";
    EXPECT_LT(mid.y, cellAt(8).y - 10);
    h.seconds(0.6);
    EXPECT_EQ(gotiAt("CurrentPlayer"), cellAt(34));
    EXPECT_EQ(goti("CurrentPlayer").CellNumber, 34);
    EXPECT_FALSE(goti("CurrentPlayer").isMoving);
}

TEST_F(GotiMoves, ASnakeSlideSoundsAfterTheWalkThatReachesItsHead) {
    says(reset(kOpponent, 27));
    h.frames(1);
    events.log.clear();
    says(move(kOpponent, 27, 29, false));
    says(move(kOpponent, 29, 9, true));
    h.seconds(2);
    EXPECT_EQ(events.log, (std::vector<std::string>{"move 28", "move 29", "snake 9"}));
    EXPECT_EQ(gotiAt("Opponent0"), cellAt(9));
}

// The walk a move starts keeps its own target; a move that comes while it runs, or one that
// goes back without a jump, is walked after it, so the goti ends where the server has it.
TEST_F(GotiMoves, ALaterMoveIsWalkedToItsEndAndABackwardMoveWalksBack) {
    struct Case {
        int from, first, second;
        std::vector<std::string> steps;
    };
    for (const Case& c :
         {Case{10, 12, 14, {"move 11", "move 12", "move 13", "move 14"}},
          Case{20, 22, 19, {"move 21", "move 22", "move 21", "move 20", "move 19"}}}) {
        says(reset(kLocal, c.from));
        h.frames(1);
        events.log.clear();
        says(move(kLocal, c.from, c.first, false));
        h.seconds(0.1);
        says(move(kLocal, c.first, c.second, false));
        h.seconds(3);
        EXPECT_EQ(events.log, c.steps) << "from " << c.from;
        EXPECT_EQ(gotiAt("CurrentPlayer"), cellAt(c.second));
        EXPECT_EQ(goti("CurrentPlayer").CellNumber, c.second);
    }
}

TEST_F(GotiMoves, TheFirstMoveStepsFromTheStartSpotOntoTheBoard) {
    says(move(kLocal, -1, 3, false));
    h.frames(1);
    EXPECT_EQ(gotiAt("CurrentPlayer"), h.object("Index1").worldPosition());
    h.seconds(1);
    EXPECT_EQ(events.log, (std::vector<std::string>{"move 1", "move 2", "move 3"}));
    EXPECT_EQ(gotiAt("CurrentPlayer"), cellAt(3));
}

// Every goti on the board advances the place counter, on the shared cell or not; the last
// cell is never spread.
TEST_F(GotiMoves, TwoGotisOnACellShareItAtHalfSizeButNotOnTheLastCell) {
    says(reset(kLocal, 37));
    says(reset(kOpponent, 37));
    h.frames(1);
    const float d = 0.1f * SnakeBoard::kWorldUnit;
    const engine::Vec2 c = cellAt(37);
    for (const char* seat : {"CurrentPlayer", "Opponent0"})
        EXPECT_EQ(at(std::string(seat) + "/Goti1").transform.scale, (engine::Vec2{0.5f, 0.5f}));
    const engine::Vec2 a = gotiAt("CurrentPlayer"), b = gotiAt("Opponent0");
    EXPECT_TRUE((a == engine::Vec2{c.x - d, c.y - d} && b == engine::Vec2{c.x + d, c.y + d}) ||
                (b == engine::Vec2{c.x - d, c.y - d} && a == engine::Vec2{c.x + d, c.y + d}))
        << "one shifted up-left, the other down-right";

    says(reset(kLocal, 100));
    says(reset(kOpponent, 100));
    h.frames(1);
    for (const char* seat : {"CurrentPlayer", "Opponent0"}) {
        EXPECT_EQ(at(std::string(seat) + "/Goti1").transform.scale, (engine::Vec2{1, 1}));
        EXPECT_EQ(gotiAt(seat), cellAt(100));
    }
}
