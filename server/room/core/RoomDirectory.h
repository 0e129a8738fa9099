// RoomDirectory: every room by id, plus an index of the public tables that have a free seat,
// grouped by their exact property set, for join-by-properties and join-or-create.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Room.h"
#include "core/ServerDirectory.h"

namespace kelvora::room {

// The rooms of one event loop; ids and the open public tables are also told to the
// directory every loop shares.
class RoomDirectory {
  public:
    RoomDirectory(ServerDirectory& shared, std::size_t loop) : shared_(shared), loop_(loop) {}

    // A public table is one whose "GameType" is 1 (one-on-one) or 2 (one-on-four).
    static bool isPublicTable(const Properties& properties);
    static std::string bucketKey(const Properties& properties, int max_users);

    Room& create(RoomServer& server, RoomDescription description);
    // A room that keeps the id it had on another node; null when the id is taken here.
    Room* adopt(RoomServer& server, RoomDescription description);
    Room* find(const std::string& id) const;
    // Oldest open public table having every `wanted` property, with a seat for `user`.
    Room* findMatching(const Properties& wanted, const std::string& user);
    // Oldest open public table with exactly these properties and maximum, with a seat for `user`.
    Room* findSame(const Properties& properties, int max_users, const std::string& user);
    // Re-evaluates whether a room belongs in the open index.
    void refresh(Room& room);
    void erase(const std::string& id);
    std::size_t size() const { return rooms_.size(); }
    std::vector<Room*> all() const;

  private:
    struct Bucket {
        Properties properties;
        std::map<std::uint64_t, Room*> open;  // by creation order
        std::size_t rooms = 0;                // rooms using this property set
    };
    static Room* firstWithSeat(Bucket& bucket, const std::string& user);
    Room& insert(RoomServer& server, RoomDescription description);  // its id claimed
    void publish(const std::string& key, const Bucket& bucket);

    ServerDirectory& shared_;
    std::size_t loop_;

    std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
    std::map<std::string, Bucket> buckets_;
};

}  // namespace kelvora::room
