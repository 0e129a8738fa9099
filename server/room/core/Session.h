// Session: one signed-in user on a room server; outlives its connection while dropped.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "core/Connection.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

class Room;

struct Session {
    std::string secret;                // recovery secret
    Account account;                   // verified user
    Connection* connection = nullptr;  // nullptr while dropped
    Room* room = nullptr;              // at most one room
    bool subscribed = false;
    std::deque<std::pair<bool, SharedText>> kept;  // (binary, frame) while dropped
    std::size_t kept_bytes = 0;
    TimerId expiry = 0;  // end of the recovery allowance while dropped

    const std::string& user() const { return account.user_id; }
};

}  // namespace kelvora::room
