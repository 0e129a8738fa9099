// LudoBoard: the Ludo rules on positions alone (no messages): entering with 1 or 6, the
// shared 52-square track with starts 13 squares apart, safe squares, cuts, the home column
// and the exact roll home.
#pragma once

#include <array>
#include <vector>

namespace kelvora::room {

// Positions are steps along the owner's path: -1 base, 0..50 track, 51..55 home column, 56 home.
class LudoBoard {
  public:
    static constexpr int kBase = -1;
    static constexpr int kLastTrackStep = 50;
    static constexpr int kHome = 56;
    static constexpr int kGotis = 4;
    static constexpr int kTrackSquares = 52;

    // A goti sent back to base by a move.
    struct Cut {
        int seat;
        int goti;  // 1..4
        int from;  // its position before the cut
    };
    struct Move {
        int from = kBase;
        int to = kBase;
        std::vector<Cut> cuts;
        bool reached_home = false;
        bool all_home = false;
    };

    // `colors[seat]` is the seat's colour 1..4 (Red, Green, Yellow, Blue).
    explicit LudoBoard(std::vector<int> colors);

    // The shared-track square (0..51, counted from Red's start) of a step, or -1 off the track.
    static int trackSquare(int color, int step);
    static bool isSafeSquare(int square);

    bool canMove(int seat, int goti, int value) const;
    // Applies a legal move (check canMove first).
    Move move(int seat, int goti, int value);
    // Sends every goti of a seat that is on the board or in its home column back to base;
    // returns the gotis moved with their old positions.
    std::vector<Cut> clear(int seat);

    int position(int seat, int goti) const { return pos_[seat][goti - 1]; }
    void setPosition(int seat, int goti, int step) { pos_[seat][goti - 1] = step; }
    int seats() const { return static_cast<int>(colors_.size()); }
    int color(int seat) const { return colors_[seat]; }
    // Sum over gotis of (position + 1): base counts 0, home 57.
    int progress(int seat) const;

  private:
    std::vector<int> colors_;
    std::vector<std::array<int, kGotis>> pos_;
};

}  // namespace kelvora::room
