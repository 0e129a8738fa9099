// SnakesBoard: the 100-square Snakes & Ladders board and its rules on positions alone:
// any value enters, ladders climb, snakes slide, and the exact roll reaches 100.
#pragma once

#include <map>
#include <vector>

namespace kelvora::room {

// Positions: -1 not on the board yet, 1..100 the squares; 100 wins.
class SnakesBoard {
  public:
    static constexpr int kOff = -1;
    static constexpr int kGoal = 100;

    struct Move {
        int from = kOff;
        int walk_to = kOff;  // the square the value reaches
        int to = kOff;       // after a ladder or snake (equals walk_to without one)
        bool reached_goal = false;
    };

    explicit SnakesBoard(int seats);

    // Ladder feet to tops and snake heads to tails.
    static const std::map<int, int>& ladders();
    static const std::map<int, int>& snakes();
    // Where a goti standing on `square` ends up (the square itself without a ladder or snake).
    static int landing(int square);

    bool canMove(int seat, int value) const;
    Move move(int seat, int value);

    int position(int seat) const { return pos_[seat]; }
    void setPosition(int seat, int square) { pos_[seat] = square; }
    int seats() const { return static_cast<int>(pos_.size()); }

  private:
    std::vector<int> pos_;
};

}  // namespace kelvora::room
