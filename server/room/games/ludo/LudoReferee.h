// LudoReferee: the Ludo game of kelvora-room ("--game ludo"): two or four colours on the
// LudoBoard, played through the shared TurnReferee flow.
#pragma once

#include <optional>

#include "games/ludo/LudoBoard.h"
#include "match/TurnReferee.h"

namespace kelvora::room {

// One Ludo room's referee.
class LudoReferee : public TurnReferee {
  public:
    explicit LudoReferee(RoomContext& ctx);

    // The board of the match in play (null before the deal).
    const LudoBoard* board() const { return board_ ? &*board_ : nullptr; }
    LudoBoard* board() { return board_ ? &*board_ : nullptr; }

  protected:
    int colorOf(int seat, int seats) const override;
    bool roomInfoHasColor() const override { return true; }
    void resetBoard(int seats) override;
    bool canMove(int seat, int goti, int value) const override;
    MoveOutcome applyMove(int seat, int goti, int value) override;
    void takeOffBoard(int seat) override;
    int progress(int seat) const override;
    std::vector<Message> positions() const override;
    Message resultMessage(const std::vector<int>& ranking, long long prize) const override;
    std::pair<int, int> computerChoice(int seat, const std::vector<int>& values) const override;
    nlohmann::json boardSnapshot() const override;
    bool restoreBoard(const nlohmann::json& board) override;

  private:
    Message moveMessage(int seat, int goti, int from, int to) const;

    std::optional<LudoBoard> board_;
};

}  // namespace kelvora::room
