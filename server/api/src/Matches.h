// Finished matches: records from the room servers, game and reward histories, leaderboards.
#pragma once

#include <string>

#include "Reply.h"
#include "Services.h"
#include "kelvora/common/Form.h"

namespace kelvora::api {

// Match records and everything computed from them.
class Matches {
  public:
    explicit Matches(Services& services) : s_(services) {}

    // Stores a finished match once; a repeat of the same match id changes nothing.
    Reply record(const common::Form& form);
    // "ludo" or "snakes".
    Reply history(const User& user, const std::string& game);
    Reply rewardHistory(const User& user);
    Reply leaderBoard();
    Reply todayLeaderBoard();
    // The player's card: name, picture, balance and the paid matches of both games, won in
    // all, won at two-player and at four-player tables (the app's statistics record).
    Reply gameProfile(const User& user);
    // Finished matches of one game and how many of them the user won.
    std::pair<int64_t, int64_t> stats(int64_t userId, const std::string& game);

  private:
    Services& s_;
};

}  // namespace kelvora::api
