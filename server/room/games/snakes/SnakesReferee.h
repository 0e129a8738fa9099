// SnakesReferee: the Snakes & Ladders game of kelvora-room ("--game snakes"): two players
// with one goti each on the SnakesBoard, played through the shared TurnReferee flow.
#pragma once

#include <optional>

#include "games/snakes/SnakesBoard.h"
#include "match/TurnReferee.h"

namespace kelvora::room {

// One Snakes & Ladders room's referee.
class SnakesReferee : public TurnReferee {
  public:
    explicit SnakesReferee(RoomContext& ctx);

    const SnakesBoard* board() const { return board_ ? &*board_ : nullptr; }

  protected:
    bool announcesBoosterWallet() const override { return true; }
    void resetBoard(int seats) override;
    bool canMove(int seat, int goti, int value) const override;
    MoveOutcome applyMove(int seat, int goti, int value) override;
    void takeOffBoard(int) override {}  // nobody else is affected by a goti left standing
    int progress(int seat) const override;
    std::vector<Message> positions() const override;
    Message resultMessage(const std::vector<int>& ranking, long long prize) const override;
    std::pair<int, int> computerChoice(int seat, const std::vector<int>& values) const override;
    nlohmann::json boardSnapshot() const override;
    bool restoreBoard(const nlohmann::json& board) override;

  private:
    Message moveMessage(int seat, int from, int to, bool jump) const;

    std::optional<SnakesBoard> board_;
};

}  // namespace kelvora::room
