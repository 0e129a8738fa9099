// Table: real players (their API session tokens) seated at one table of a running room
// server and played to the result by scripted players, one thread per seat.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Stack.h"
#include "testing/RoomTestClient.h"
#include "testing/ScriptedPlayer.h"

namespace kelvora::stack {

// The table properties a client sends: kind (1 one-on-one, 2 four players, 3 practice,
// 4 private), entry fee and seat count.
Json tableProperties(int game_type, long long fee, int seats);

// Players connected to one room server with their session tokens and seated together.
class Table {
  public:
    // Connects and seats every player at one table.
    Table(unsigned short port, const std::vector<Player>& players, const Json& properties);
    bool seated() const { return seated_; }
    const std::string& failure() const { return failure_; }
    room::testing::RoomTestClient& client(std::size_t seat) { return *clients_[seat]; }

    // Every seat announces itself and plays until its result (or `quiet` of silence).
    struct Outcome {
        std::vector<std::vector<std::string>> seen;  // server texts per seat
        std::vector<bool> finished;
        Json result;  // the first seat's result message
        double seconds = 0;
    };
    Outcome play(room::ScriptedGame game,
                 std::chrono::milliseconds quiet = std::chrono::seconds(10));

  private:
    std::vector<Player> players_;
    std::vector<std::unique_ptr<room::testing::RoomTestClient>> clients_;
    bool seated_ = false;
    std::string failure_;
};

}  // namespace kelvora::stack
