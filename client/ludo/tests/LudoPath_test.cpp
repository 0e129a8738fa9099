#include "ludo/LudoPath.h"

#include <gtest/gtest.h>

#include <set>

using ludo::cellOf;
using ludo::pathFor;

TEST(LudoPath, CellsOfPositionsOnEachPath) {
    struct Case {
        const char* tag;
        int position;
        int cell;
    } cases[] = {
        {"Player3", 12, 1},   // 41 + 12 = 53 wraps to 1
        {"Player3", 11, 52},  // the last cell before the wrap
        {"Player3", 53, 73},  // home column
        {"Player3", 56, 76},  // home
        {"Player2", 0, 2},   {"Player2", 50, 52}, {"Player2", 51, 53}, {"Player1", 24, 52},
        {"Player1", 25, 1},  {"Player1", 50, 26}, {"Player1", 55, 69}, {"Player4", 50, 13},
        {"Player4", 56, 64}, {"Player1", -1, -1}, {"Player1", 57, -1},  // off the board
    };
    for (const auto& c : cases) {
        auto path = pathFor(c.tag);
        ASSERT_TRUE(path) << c.tag;
        EXPECT_EQ(cellOf(*path, c.position), c.cell) << c.tag << " at " << c.position;
    }
    EXPECT_FALSE(pathFor("Player5"));
    EXPECT_FALSE(pathFor("player1"));
}

// Each path covers 51 different track cells, skips the one just before its start, turns
// into its own home column and ends on its own home cell.
TEST(LudoPath, EveryPathWalksTheTrackOnceThenItsHomeColumn) {
    for (const char* tag : {"Player1", "Player2", "Player3", "Player4"}) {
        auto path = *pathFor(tag);
        std::set<int> track;
        for (int p = 0; p <= ludo::kLastTrackStep; ++p) {
            int c = cellOf(path, p);
            ASSERT_GE(c, 1) << tag;
            ASSERT_LE(c, ludo::kTrackCells) << tag;
            track.insert(c);
        }
        EXPECT_EQ(track.size(), 51u) << tag;
        int skipped = path.initialPosition == 1 ? ludo::kTrackCells : path.initialPosition - 1;
        EXPECT_FALSE(track.count(skipped)) << tag;
        for (int p = 51; p <= 55; ++p)
            EXPECT_EQ(cellOf(path, p), path.homeEntryPoint + p - 51) << tag;
        EXPECT_EQ(cellOf(path, ludo::kHomeStep), path.winingPoint) << tag;
    }
}
