/*
 * Checks the board's rules without a room or referee. The first test sets a starting square for
 * each case and plays one value, covering entry, jumps and the exact finish. The second checks the
 * tables themselves, because landing() makes only one jump.
 */
#include "games/snakes/SnakesBoard.h"

#include <gtest/gtest.h>

using kelvora::room::SnakesBoard;

TEST(SnakesBoard, MovesClimbSlideAndNeedTheExactRoll) {
    struct Case {
        const char* what;
        int from, value;
        bool allowed;
        int walk_to, to;
    } cases[] = {
        {"any value enters the board", -1, 4, true, 4, 4},
        {"entering onto a ladder foot climbs", -1, 2, true, 2, 23},
        {"a ladder", 17, 3, true, 20, 77},
        {"a snake", 44, 3, true, 47, 5},
        {"the longest slide", 93, 4, true, 97, 25},
        {"exactly 100 wins", 96, 4, true, 100, 100},
        {"past 100 cannot be played", 97, 4, false, 0, 0},
        {"nothing moves from 100", 100, 1, false, 0, 0},
    };
    for (const auto& c : cases) {
        SnakesBoard board(2);
        board.setPosition(0, c.from);
        ASSERT_EQ(board.canMove(0, c.value), c.allowed) << c.what;
        // A refused value is never played, so the zeros in those rows are only fillers.
        if (!c.allowed) continue;
        auto m = board.move(0, c.value);
        EXPECT_EQ(m.from, c.from) << c.what;
        EXPECT_EQ(m.walk_to, c.walk_to) << c.what;
        EXPECT_EQ(m.to, c.to) << c.what;
        EXPECT_EQ(m.reached_goal, c.to == 100) << c.what;
        EXPECT_EQ(board.position(1), -1) << "the other goti never moves";
    }
}

// Every ladder and snake stays on the board, and none ends where another starts, so a
// move has at most one jump (what the rules promise players).
TEST(SnakesBoard, NoChainsOfJumps) {
    for (const auto* table : {&SnakesBoard::ladders(), &SnakesBoard::snakes()})
        for (auto [from, to] : *table) {
            // No jump may start on 100, or the winning square would carry the goti away.
            EXPECT_TRUE(from > 1 && from < 100 && to >= 1 && to <= 100) << from;
            // A target that lands on itself is neither a ladder foot nor a snake head, so the
            // chain ends there.
            EXPECT_EQ(SnakesBoard::landing(to), to) << from << " -> " << to;
        }
    for (auto [foot, top] : SnakesBoard::ladders()) EXPECT_LT(foot, top);
    for (auto [head, tail] : SnakesBoard::snakes()) EXPECT_GT(head, tail);
}
