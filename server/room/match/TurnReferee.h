// TurnReferee: the match flow shared by our dice games. It seats players, starts the match
// once every fee is taken (MatchMoney books the money), runs the turn sequence (turn, dice,
// boosters, values, moves, missed turns, leaving, extra turns) with provably fair dice, and
// ends the match. Each game supplies its board: which gotis may move, what a move does and
// how the result is told.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/FairDice.h"
#include "match/MatchLog.h"
#include "match/MatchMoney.h"
#include "match/MatchServices.h"
#include "match/MatchTerms.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

using Message = nlohmann::ordered_json;

// A match message with its "TAG" first, as clients expect.
Message matchMessage(const char* tag);

// The referee of one room: the only authority over its match. Where dice records go, where
// matches get their seed and the server's settler come from the room's MatchServices
// (RoomContext::shared()).
class TurnReferee : public RoomGame {
  public:
    enum class Phase { Waiting, Booking, Playing, Finished, Refused };

    TurnReferee(RoomContext& ctx, std::string game, int max_seats, int gotis_per_player);
    ~TurnReferee() override;

    bool acceptsMember(const Account& account) override;
    void onMemberJoined(const Account& account) override;
    void onMemberLeft(std::string_view user, LeaveReason why) override;
    void onMemberResumed(std::string_view user) override;
    void onMemberRecovered(std::string_view user) override;
    void onMessage(const ClientMessage& message) override;
    // A match without a result gives every fee back before the server exits.
    void onServerStopping() override;
    // A match in play (after the deal, before its result) can go on elsewhere: its terms,
    // seats, turn, dice (seed and rolls made) and board, and the time left of the turn.
    nlohmann::json snapshot() const override;
    bool restorable() const override { return true; }
    bool restore(const nlohmann::json& snapshot) override;

    Phase phase() const { return phase_; }
    const std::string& matchId() const { return match_id_; }
    const std::optional<MatchTerms>& terms() const { return terms_; }

  protected:
    struct Player {
        std::string id, name, image;
        long long played = 0, won = 0, coin = 0;
        bool computer = false;
        int color = 0;
        bool requested = false;  // sent "GAME_REQUEST"
        bool in_match = true;    // false once out (left, missed-turn limit)
        bool fee_taken = false;
        bool fee_pending = false;  // its "TAKE_FEE" has no answer yet
        bool cannot_pay = false;
        bool gone = false;  // left while fees were being booked
        int misses = 0;
        int boosters = 0;
        int turns_taken = 0;
    };
    struct MoveOutcome {
        int bonus_turns = 0;
        bool player_finished = false;
    };

    // The board of the game.
    virtual int colorOf(int seat, int seats) const {
        (void)seats;
        return seat + 1;
    }
    virtual bool roomInfoHasColor() const { return false; }
    virtual bool announcesBoosterWallet() const { return false; }
    virtual void resetBoard(int seats) = 0;
    virtual bool canMove(int seat, int goti, int value) const = 0;
    // Moves the goti, sending "MOVE_GOTI" (and cuts, jumps, "GOTI_WIN").
    virtual MoveOutcome applyMove(int seat, int goti, int value) = 0;
    // Takes a player who is out of the match off the board.
    virtual void takeOffBoard(int seat) = 0;
    // How far a player has come, for ranking players who did not win.
    virtual int progress(int seat) const = 0;
    // Every goti's position, for a client that lost track ("RESET_GOTI" messages).
    virtual std::vector<Message> positions() const = 0;
    // The game's result message for a ranking (first place first) and the prize.
    virtual Message resultMessage(const std::vector<int>& ranking, long long prize) const = 0;
    // The move a computer player makes: (goti, value) among the legal ones.
    virtual std::pair<int, int> computerChoice(int seat, const std::vector<int>& values) const = 0;
    // The board for a snapshot, and back (after resetBoard); a board that does not say how it
    // is written cannot be restored.
    virtual nlohmann::json boardSnapshot() const { return nullptr; }
    virtual bool restoreBoard(const nlohmann::json& /*board*/) { return false; }

    int gotisPerPlayer() const { return gotis_; }
    const std::vector<Player>& players() const { return players_; }
    void send(const Message& message);
    RoomContext& context() { return ctx_; }
    const MatchSettings& settings() const { return settings_; }

  private:
    enum class Step { Rolling, Choosing };

    std::unique_ptr<FairDice> newDice();
    int seatOf(std::string_view user) const;
    int humansSeated() const;
    void recolor();
    void sendRoomInfo();
    void sendRoomPrice(const Player& player);
    // Starting: every seat taken and announced, then the fees.
    void tryStart();
    void takeFees();
    void feeAnswered(const std::string& user, const ApiReply& reply);
    void feesBooked();
    // The match.
    void beginMatch();
    void startTurn(int seat);
    void announceRoll();
    void sendBoosterWallet(const Player& player);
    void rollDone(int value);
    std::vector<int> usableValues() const;
    void offerMoves(std::string_view only_to = {});
    void endTurn();
    void turnTimedOut();
    void eliminate(int seat);
    void scheduleComputer();
    void computerAct();
    void resync(std::string_view user);
    void handleRollDone(int seat, const nlohmann::ordered_json& json);
    void handleSelect(int seat, const nlohmann::ordered_json& json);
    void handleBoosterRequest(int seat);
    void handleLeave(int seat);
    // The end.
    void finishWithWinner(int winner);
    void finishDraw();
    void afterResult(const Message& result, const std::vector<int>& ranking, bool draw);
    void cancelTimers();
    std::chrono::milliseconds after(double seconds) const;
    void startTurnTimer(std::chrono::milliseconds left);

    RoomContext& ctx_;
    std::string game_;
    int max_seats_;
    int gotis_;
    MatchSettings settings_;
    std::optional<MatchTerms> terms_;
    std::shared_ptr<MatchLog> log_;
    MatchMoney money_;
    Phase phase_ = Phase::Waiting;
    std::vector<Player> players_;
    std::string match_id_;
    std::unique_ptr<FairDice> dice_;
    bool fee_failed_ = false;
    bool stopping_ = false;
    std::vector<int> out_order_;

    // The turn in play.
    int current_ = -1;
    Step step_ = Step::Rolling;
    std::vector<int> rolled_;
    std::vector<int> values_;
    int announced_ = 0;
    bool booster_active_ = false;
    int bonus_turns_ = 0;
    std::uint64_t step_serial_ = 0;
    TimerId turn_timer_ = 0;
    std::chrono::steady_clock::time_point turn_ends_{};  // while turn_timer_ runs
    TimerId computer_timer_ = 0;
    TimerId retry_timer_ = 0;
    TimerId seat_timer_ = 0;
};

}  // namespace kelvora::room
