/*
 * Tries each usable value on each goti, plays the legal moves on a copy of the board and returns
 * the best scored pair, or {0, 0} when nothing can move.
 */
#include "games/ludo/LudoComputer.h"

namespace kelvora::room {

int LudoComputer::score(const LudoBoard& board, int seat, int goti, int value) {
    LudoBoard trial = board;
    int from = board.position(seat, goti);
    LudoBoard::Move m = trial.move(seat, goti, value);
    int s = 0;
    if (m.reached_home) s += 1000;
    s += 800 * static_cast<int>(m.cuts.size());
    if (from == LudoBoard::kBase) s += 500;
    int square = LudoBoard::trackSquare(board.color(seat), m.to);
    // Entering scores 500 + 200 + 0 = 700, reaching home 1000 + 200 + 56 = 1256, and two cuts at
    // least 1600.
    if (m.to > LudoBoard::kLastTrackStep || LudoBoard::isSafeSquare(square)) s += 200;
    // Prefer moving the goti that has come furthest, so gotis reach safety sooner.
    s += m.to;
    return s;
}

std::pair<int, int> LudoComputer::choose(const LudoBoard& board, int seat,
                                         const std::vector<int>& values) {
    std::pair<int, int> best{0, 0};
    int bestScore = -1;
    for (int v : values)
        for (int g = 1; g <= LudoBoard::kGotis; ++g) {
            if (!board.canMove(seat, g, v)) continue;
            int s = score(board, seat, g, v);
            // Scores are never negative, so the first legal move beats -1; ties keep the earlier
            // pair.
            if (s > bestScore) {
                bestScore = s;
                best = {g, v};
            }
        }
    return best;
}

}  // namespace kelvora::room
