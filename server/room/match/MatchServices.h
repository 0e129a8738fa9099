// MatchServices: what the match machinery shares between the rooms of one server — where
// dice records go, where new matches get their seed, and the server's settler. The server
// keeps it (RoomContext::shared()); the machinery's start hook fills it in, tests set their own.
#pragma once

#include <functional>
#include <memory>

#include "match/FairDice.h"
#include "match/MatchLog.h"
#include "match/Settler.h"

namespace kelvora::room {

struct MatchServices {
    std::shared_ptr<MatchLog> match_log;    // null: the file the game's settings name, opened once
    std::function<DiceSeed()> seed_source;  // empty: a fresh seed from the OS for each match
    std::shared_ptr<Settler> settler;       // null: each room books through a settler of its own
};

}  // namespace kelvora::room
