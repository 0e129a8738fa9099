// The board path of a seat: which board cell a goti stands on for each step the room
// server reports. Board cells 1 to 52 are the shared track (a loop, clockwise on screen),
// 53 to 76 the four home columns with their home cells.
//
// This table is the client's half of the board; the referee's half is
// server/room/games/ludo/LudoBoard (steps and squares). tests/agreement proves the two agree.
#pragma once

#include <optional>
#include <string_view>

namespace ludo {

constexpr int kBase = -1;
constexpr int kLastTrackStep = 50;
constexpr int kHomeStep = 56;
constexpr int kTrackCells = 52;
constexpr int kCellCount = 76;

// One seat's path, named by the seat's board tag ("Player1" to "Player4").
struct LudoPath {
    int initialPosition;  // start cell (step 0)
    int homeEntryPoint;   // first home-column cell (step 51)
    int winingPoint;      // home cell (step 56)
};

// The path of a board tag; none for any other text.
std::optional<LudoPath> pathFor(std::string_view seatTag);

// The board cell of step `position` (0..56) on a path whose cells are given; -1 for
// positions off the board (base and anything outside 0..56).
int cellOf(int initialPosition, int homeEntryPoint, int position);
inline int cellOf(const LudoPath& path, int position) {
    return cellOf(path.initialPosition, path.homeEntryPoint, position);
}

}  // namespace ludo
