/*
 * Keeps one square per seat and applies a dice value in two stages, first the walk and then the
 * ladder or snake found there. canMove() decides legality; move() repeats none of its checks, so
 * callers ask canMove() first.
 */
#include "games/snakes/SnakesBoard.h"

namespace kelvora::room {

const std::map<int, int>& SnakesBoard::ladders() {
    static const std::map<int, int> table{{2, 23},  {8, 34},  {20, 77}, {32, 68},
                                          {41, 79}, {74, 88}, {85, 95}};
    return table;
}

const std::map<int, int>& SnakesBoard::snakes() {
    static const std::map<int, int> table{{29, 9},  {38, 15}, {47, 5},  {53, 33},
                                          {62, 37}, {86, 54}, {92, 70}, {97, 25}};
    return table;
}

int SnakesBoard::landing(int square) {
    // Looks up one jump and does not follow a second, so no table entry may end where another
    // starts.
    if (auto it = ladders().find(square); it != ladders().end()) return it->second;
    if (auto it = snakes().find(square); it != snakes().end()) return it->second;
    return square;
}

SnakesBoard::SnakesBoard(int seats) : pos_(seats, kOff) {}

bool SnakesBoard::canMove(int seat, int value) const {
    if (seat < 0 || seat >= seats() || value < 1 || value > 6) return false;
    // Off the board counts as square 0, so a 4 enters on square 4. From 97 only 1 to 3 fit.
    int from = pos_[seat] == kOff ? 0 : pos_[seat];
    return from < kGoal && from + value <= kGoal;
}

SnakesBoard::Move SnakesBoard::move(int seat, int value) {
    Move m;
    m.from = pos_[seat];
    m.walk_to = (m.from == kOff ? 0 : m.from) + value;
    m.to = landing(m.walk_to);
    pos_[seat] = m.to;
    m.reached_goal = m.to == kGoal;
    return m;
}

}  // namespace kelvora::room
