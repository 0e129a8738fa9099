// LudoComputer: the move a practice-table computer player makes, by the same rules as
// everyone: bring a goti home, cut, escape danger, enter, then advance the leader.
#pragma once

#include <utility>
#include <vector>

#include "games/ludo/LudoBoard.h"

namespace kelvora::room {

// Picks a legal (goti, value) for a seat; values must hold at least one usable value.
class LudoComputer {
  public:
    static std::pair<int, int> choose(const LudoBoard& board, int seat,
                                      const std::vector<int>& values);

  private:
    static int score(const LudoBoard& board, int seat, int goti, int value);
};

}  // namespace kelvora::room
