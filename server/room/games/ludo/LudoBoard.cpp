/*
 * Keeps goti positions as steps on each owner's path and translates them to shared track squares
 * only when two colours have to be compared. move trusts its arguments, so canMove must have
 * approved them first.
 */
#include "games/ludo/LudoBoard.h"

namespace kelvora::room {

LudoBoard::LudoBoard(std::vector<int> colors) : colors_(std::move(colors)) {
    pos_.resize(colors_.size());
    for (auto& p : pos_) p.fill(kBase);
}

// Blue's step 20 gives 13 * 3 + 20 = 59, which wraps to square 7.
int LudoBoard::trackSquare(int color, int step) {
    if (step < 0 || step > kLastTrackStep || color < 1 || color > 4) return -1;
    return (13 * (color - 1) + step) % kTrackSquares;
}

bool LudoBoard::isSafeSquare(int square) {
    // Every start square and the star square 8 steps after it.
    return square >= 0 && (square % 13 == 0 || square % 13 == 8);
}

bool LudoBoard::canMove(int seat, int goti, int value) const {
    if (seat < 0 || seat >= seats() || goti < 1 || goti > kGotis || value < 1 || value > 6)
        return false;
    int p = pos_[seat][goti - 1];
    if (p == kBase) return value == 1 || value == 6;
    return p + value <= kHome;
}

LudoBoard::Move LudoBoard::move(int seat, int goti, int value) {
    Move m;
    int& p = pos_[seat][goti - 1];
    m.from = p;
    p = (p == kBase) ? 0 : p + value;
    m.to = p;
    int square = trackSquare(colors_[seat], p);
    // Off the track the square is -1 for any colour. Without the first test, gotis in two separate
    // home columns would compare equal and be cut.
    if (square >= 0 && !isSafeSquare(square)) {
        for (int other = 0; other < seats(); ++other) {
            if (other == seat) continue;
            for (int g = 0; g < kGotis; ++g) {
                int q = pos_[other][g];
                if (trackSquare(colors_[other], q) == square) {
                    m.cuts.push_back({other, g + 1, q});
                    pos_[other][g] = kBase;
                }
            }
        }
    }
    m.reached_home = p == kHome;
    m.all_home = true;
    for (int q : pos_[seat]) m.all_home = m.all_home && q == kHome;
    return m;
}

// Gotis already home stay there, so they still count 57 each in progress.
std::vector<LudoBoard::Cut> LudoBoard::clear(int seat) {
    std::vector<Cut> out;
    for (int g = 0; g < kGotis; ++g) {
        int& q = pos_[seat][g];
        if (q != kBase && q != kHome) {
            out.push_back({seat, g + 1, q});
            q = kBase;
        }
    }
    return out;
}

int LudoBoard::progress(int seat) const {
    int sum = 0;
    for (int q : pos_[seat]) sum += q + 1;
    return sum;
}

}  // namespace kelvora::room
