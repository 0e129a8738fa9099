/*
 * Owns the rooms of one event loop by id and groups its public tables into buckets by user maximum
 * and exact property set. A room's id is claimed in the shared directory before the room is
 * inserted. A new public table is counted in its bucket at once, but becomes findable only when
 * refresh() puts it in the bucket's open index. The searches read that index by ascending sequence
 * number, and refresh() and erase() report changes to the shared directory.
 */
#include "core/RoomDirectory.h"

#include "core/RandomIds.h"

namespace kelvora::room {

bool RoomDirectory::isPublicTable(const Properties& properties) {
    auto it = properties.find("GameType");
    return it != properties.end() && (it->second == "1" || it->second == "2");
}

// The JSON text of the pair is the key, for example [4,{"GameType":"1"}]. JSON objects keep their
// keys sorted, so equal property sets give equal text.
std::string RoomDirectory::bucketKey(const Properties& properties, int max_users) {
    nlohmann::json key = nlohmann::json::array({max_users, properties});
    return key.dump();
}

// Any id already in the description is overwritten; new ones are drawn until the shared directory
// accepts a claim.
Room& RoomDirectory::create(RoomServer& server, RoomDescription description) {
    std::string id;
    do id = randomRoomId();
    while (!shared_.claimRoom(id, loop_));
    description.id = id;
    return insert(server, std::move(description));
}

Room* RoomDirectory::adopt(RoomServer& server, RoomDescription description) {
    if (description.id.empty() || !shared_.claimRoom(description.id, loop_)) return nullptr;
    return &insert(server, std::move(description));
}

Room& RoomDirectory::insert(RoomServer& server, RoomDescription description) {
    // The id and the key are taken here because the description is moved into the room below.
    std::string id = description.id;
    bool is_public = isPublicTable(description.properties);
    std::string key = is_public ? bucketKey(description.properties, description.max_users) : "";
    auto room = std::make_unique<Room>(server, std::move(description), shared_.nextRoomSeq(),
                                       is_public, key);
    Room& ref = *room;
    rooms_.emplace(id, std::move(room));
    if (is_public) {
        auto& bucket = buckets_[key];
        bucket.properties = ref.room().properties;
        ++bucket.rooms;
    }
    return ref;
}

Room* RoomDirectory::find(const std::string& id) const {
    auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : it->second.get();
}

Room* RoomDirectory::firstWithSeat(Bucket& bucket, const std::string& user) {
    // The map is ordered by sequence number, so the first hit is the oldest. Seats are checked per
    // user, as the index only says that the room has some free seat.
    for (auto& [seq, room] : bucket.open)
        if (room->isJoinable() && room->freeSeatsFor(user) > 0) return room;
    return nullptr;
}

Room* RoomDirectory::findMatching(const Properties& wanted, const std::string& user) {
    Room* best = nullptr;
    for (auto& [key, bucket] : buckets_) {
        bool matches = true;
        for (const auto& [k, v] : wanted) {
            auto it = bucket.properties.find(k);
            if (it == bucket.properties.end() || it->second != v) {
                matches = false;
                break;
            }
        }
        if (!matches) continue;
        // One candidate per bucket is enough, being its oldest; with candidates 7 and 3 from two
        // buckets, 3 wins. An empty `wanted` matches every bucket.
        Room* room = firstWithSeat(bucket, user);
        if (room && (!best || room->seq() < best->seq())) best = room;
    }
    return best;
}

Room* RoomDirectory::findSame(const Properties& properties, int max_users,
                              const std::string& user) {
    auto it = buckets_.find(bucketKey(properties, max_users));
    return it == buckets_.end() ? nullptr : firstWithSeat(it->second, user);
}

std::vector<Room*> RoomDirectory::all() const {
    std::vector<Room*> out;
    for (const auto& [id, room] : rooms_) out.push_back(room.get());
    return out;
}

void RoomDirectory::refresh(Room& room) {
    if (!room.isPublicTable()) return;
    auto it = buckets_.find(room.bucketKey());
    if (it == buckets_.end()) return;
    auto& open = it->second.open;
    std::size_t before = open.size();
    auto oldest = before ? open.begin()->first : 0;
    if (room.isJoinable() && room.hasFreeSeat())
        open[room.seq()] = &room;
    else
        open.erase(room.seq());
    // Refreshing a room already listed changes neither value and publishes nothing. An equal,
    // non-zero size means the index is not empty, so begin() can be read.
    if (open.size() != before || (before && open.begin()->first != oldest))
        publish(room.bucketKey(), it->second);
}

void RoomDirectory::publish(const std::string& key, const Bucket& bucket) {
    shared_.openTables(key, bucket.properties, loop_, bucket.open.size(),
                       bucket.open.empty() ? 0 : bucket.open.begin()->first);
}

void RoomDirectory::erase(const std::string& id) {
    auto it = rooms_.find(id);
    if (it == rooms_.end()) return;
    Room& room = *it->second;
    if (room.isPublicTable()) {
        auto b = buckets_.find(room.bucketKey());
        if (b != buckets_.end()) {
            // Published before the bucket can go, so the shared directory hears of the lower count
            // even when this was the last room.
            if (b->second.open.erase(room.seq())) publish(b->first, b->second);
            if (--b->second.rooms == 0) buckets_.erase(b);
        }
    }
    shared_.eraseRoom(id);
    rooms_.erase(it);
}

}  // namespace kelvora::room
