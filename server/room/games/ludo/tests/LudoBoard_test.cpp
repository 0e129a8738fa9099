#include "games/ludo/LudoBoard.h"

#include <gtest/gtest.h>

using kelvora::room::LudoBoard;

namespace {

// The client's cell for a step on the path that starts at `startCell` (1..52 loop).
int clientCell(int startCell, int step) {
    int s = startCell + step;
    return s > 52 ? s - 52 : s;
}

}  // namespace

TEST(LudoBoard, WhichValuesAGotiMayUse) {
    struct Case {
        int position;
        int value;
        bool allowed;
    } cases[] = {
        {-1, 1, true}, {-1, 6, true},  {-1, 2, false}, {-1, 5, false},  // base: 1 or 6
        {0, 6, true},  {50, 6, true},  {53, 3, true},  {53, 4, false},  // exact roll home
        {55, 1, true}, {55, 2, false}, {56, 1, false},                  // home is the end
    };
    for (const auto& c : cases) {
        LudoBoard board({1, 3});
        board.setPosition(0, 1, c.position);
        EXPECT_EQ(board.canMove(0, 1, c.value), c.allowed) << c.position << " + " << c.value;
    }
}

TEST(LudoBoard, EnteringPlacesTheGotiOnItsStartWhateverTheValue) {
    for (int value : {1, 6}) {
        LudoBoard board({1, 3});
        auto m = board.move(0, 2, value);
        EXPECT_EQ(m.from, -1);
        EXPECT_EQ(m.to, 0);
    }
}

// Squares of two colours coincide exactly when the client's cells coincide, for any seat
// the local player takes: starts 13 cells apart in colour order (2, 15, 28, 41 on screen).
TEST(LudoBoard, TrackGeometryAgreesWithTheClientsPaths) {
    const int starts[] = {2, 15, 28, 41};
    for (int localStart = 0; localStart < 4; ++localStart)
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 4; ++b)
                for (int p = 0; p <= 50; ++p)
                    for (int q = 0; q <= 50; ++q) {
                        int startA = starts[(localStart + a - 1) % 4],
                            startB = starts[(localStart + b - 1) % 4];
                        bool sameSquare =
                            LudoBoard::trackSquare(a, p) == LudoBoard::trackSquare(b, q);
                        bool sameCell = clientCell(startA, p) == clientCell(startB, q);
                        ASSERT_EQ(sameSquare, sameCell) << a << ":" << p << " " << b << ":" << q;
                    }
    EXPECT_EQ(clientCell(41, 12), 1);  // the client's own example: start 41, step 12
}

TEST(LudoBoard, CutsAndSafeSquares) {
    struct Case {
        const char* what;
        int red_from, value;  // Red's goti 1 moves
        int yellow_at;        // Yellow's goti 1 stands here (own steps)
        bool cut;
    } cases[] = {
        // Yellow's step 0 is Red's step 26 (a start square), Yellow's step 5 is Red's 31.
        {"plain square", 28, 3, 5, true},
        {"Yellow's start square is safe", 24, 2, 0, false},
        {"star square 8 after a start is safe", 32, 2, 8, false},
        {"passing over does not cut", 28, 4, 5, false},
        {"home column is out of reach", 47, 6, 51, false},
    };
    for (const auto& c : cases) {
        LudoBoard board({1, 3});
        board.setPosition(0, 1, c.red_from);
        board.setPosition(1, 1, c.yellow_at);
        auto m = board.move(0, 1, c.value);
        EXPECT_EQ(!m.cuts.empty(), c.cut) << c.what;
        EXPECT_EQ(board.position(1, 1), c.cut ? -1 : c.yellow_at) << c.what;
    }
}

TEST(LudoBoard, AllOpponentGotisOnTheSquareAreCut) {
    LudoBoard board({1, 2, 3, 4});
    // Square 5 of the track is Red's step 5, Yellow's step 31 and Green's step 44.
    board.setPosition(2, 1, 31);
    board.setPosition(2, 2, 31);
    board.setPosition(1, 3, 44);
    board.setPosition(0, 1, 4);
    auto m = board.move(0, 1, 1);
    EXPECT_EQ(m.to, 5);
    EXPECT_EQ(m.cuts.size(), 3u);
}

TEST(LudoBoard, HomeAndTheEndOfTheMatch) {
    LudoBoard board({1, 3});
    for (int g = 1; g <= 3; ++g) board.setPosition(0, g, 56);
    board.setPosition(0, 4, 52);
    auto m = board.move(0, 4, 4);
    EXPECT_TRUE(m.reached_home);
    EXPECT_TRUE(m.all_home);
    EXPECT_EQ(board.progress(0), 4 * 57);
    EXPECT_EQ(board.clear(0).size(), 0u);  // nothing on the board to clear
}
