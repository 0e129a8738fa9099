// MatchMoney: the money of one table. Entry fees are taken before the deal (tried again while
// the API cannot be reached, journaled first so a killed server gives them back); fees come
// back when a match does not start or ends without a result; the end of a match pays the prize
// and records the match. What a match owes at its end goes through the Settler, which keeps
// trying until the API answers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/MatchTerms.h"
#include "match/Settler.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

class MatchMoney {
  public:
    // One player's line on the result of a match, in ranking order (first place first).
    struct Placing {
        std::string user;
        bool computer = false;
        bool in_match = true;  // false: out before the end (left, missed-turn limit)
    };
    // What the end of a match books.
    struct Result {
        std::vector<Placing> ranking;
        bool draw = false;
        std::string commitment, seed;  // of the match's dice
    };

    // `settler` null: this table books through a settler of its own, kept in memory.
    MatchMoney(RoomContext& ctx, std::string game, const MatchSettings& settings,
               const MatchTerms& terms, std::shared_ptr<Settler> settler);
    ~MatchMoney();
    MatchMoney(const MatchMoney&) = delete;
    MatchMoney& operator=(const MatchMoney&) = delete;

    // Takes the entry fee of each user for `match`. `answered` runs once per fee with the
    // API's answer and `all_answered` after the last; neither runs once stop() was called
    // (a fee answered after that is refunded here if it may have been taken).
    void takeFees(const std::string& match, const std::vector<std::string>& users,
                  std::function<void(const std::string& user, const ApiReply&)> answered,
                  std::function<void()> all_answered);
    // Gives these users' fees of `match` back (journaled as the match's settlement).
    void refundFees(const std::string& match, const std::vector<std::string>& users);
    // Gives one fee back that the journal already implies (asked for, never settled).
    void refundFee(const std::string& match, const std::string& user);
    // Pays the end of a match: the prize (or every fee back for a draw) and the match record.
    // `done` runs once the API has answered all of it.
    void settleResult(const std::string& match, const Result& result, std::function<void()> done);
    // A match taken over from another server: these users' fees of `match` were taken there,
    // and this server gives them back if it stops before the match has a result.
    void adoptFees(const std::string& match, const std::vector<std::string>& users);
    // The server is stopping: no new fee is asked for, none is tried again.
    void stop() { stopping_ = true; }

  private:
    SettlementBooking booking(const char* tag, const std::string& match, const std::string& user,
                              long long amount) const;
    // One booking with a few tries while the API cannot be reached (for fees: the table
    // gives up its start after the last).
    void book(SettlementBooking booking, std::function<void(const ApiReply&)> done,
              int attempts_left);
    // Settles `match` once the room is confirmed as this server's (RoomContext::confirmHome);
    // a room another node took over books nothing here and closes.
    void settleAtHome(const std::string& match, std::vector<SettlementBooking> bookings,
                      std::function<void()> done);

    RoomContext& ctx_;
    std::string game_;
    MatchSettings settings_;
    MatchTerms terms_;
    std::shared_ptr<Settler> settler_;
    bool stopping_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the settler's callbacks
};

}  // namespace kelvora::room
