// ServerDirectory: what the event loops of one room server share — which loop holds each
// room and each session, the open public tables of every loop, and the per-user limits.
// Everything else of a room or a session lives on its loop only; this is the one place two
// loops meet, and every call takes its lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/ClusterLink.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

class RoomServer;

class ServerDirectory {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Limit { Creates, FailedJoins };

    explicit ServerDirectory(std::size_t loops);
    std::size_t loops() const { return servers_.size(); }
    // The server of each loop, set once before any client arrives.
    void attach(std::size_t loop, RoomServer& server) { servers_.at(loop) = &server; }
    RoomServer& server(std::size_t loop) const { return *servers_.at(loop); }
    // The other nodes of a cluster hear of rooms, open tables and sessions; set before start.
    void mirrorTo(DirectoryMirror* mirror) { mirror_ = mirror; }

    // Rooms. A room id is taken once, by the loop that creates the room.
    bool claimRoom(const std::string& id, std::size_t loop);
    std::optional<std::size_t> roomLoop(const std::string& id) const;
    void eraseRoom(const std::string& id);
    // Creation order over every loop (the oldest open table is offered first).
    std::uint64_t nextRoomSeq();

    // The loop a new private room is made on: each in turn, so rooms spread evenly.
    std::size_t nextRoomLoop();
    // Public tables: the loop where the next table of a property set is made, the same for
    // every creator until that table is full (so simultaneous creators meet in one room);
    // then the next loop in turn.
    std::size_t homeLoop(const std::string& bucket_key);
    // How many tables of a property set are open on a loop, and the oldest one's order.
    void openTables(const std::string& bucket_key, const Properties& properties, std::size_t loop,
                    std::size_t open, std::uint64_t oldest_seq);
    // The loop of the oldest open table having every `wanted` property.
    std::optional<std::size_t> matchingLoop(const Properties& wanted) const;

    // Sessions by recovery secret, and each user's current one.
    // Places a new session of `user`; the user's previous session, if any, is taken out and
    // returned (its secret and loop) for its loop to end.
    std::optional<std::pair<std::string, std::size_t>> placeSession(const std::string& secret,
                                                                    const std::string& user,
                                                                    std::size_t loop);
    // A session moved to `loop`; false: it was replaced on the way and must end.
    bool sessionArrived(const std::string& secret, std::size_t loop);
    std::optional<std::size_t> sessionLoop(const std::string& secret) const;
    std::size_t sessionCount() const;
    void eraseSession(const std::string& secret, const std::string& user);

    // What this process holds, for a directory that lost it (a shared store restarted empty).
    struct Holdings {
        std::vector<std::string> rooms;
        std::vector<std::tuple<std::string, Properties, std::size_t>> tables;  // key, props, open
        std::vector<std::pair<std::string, std::string>> sessions;             // secret, user
    };
    // Runs `publish` under the lock, so no later change is overtaken by what it sends.
    void republish(const std::function<void(const Holdings&)>& publish) const;

    // Per-user windows of one minute: whether `which` reached `limit`; count() adds one. In a
    // cluster the count is the larger of this node's own and the last one the other nodes'
    // shared count was seen at (counted in Redis); without an answer from there, the own.
    bool limitReached(const std::string& user, Limit which, int limit);
    void count(const std::string& user, Limit which);

  private:
    struct Window {
        Clock::time_point start{};
        int count = 0;
        long long shared = 0;  // over every node, until shared_until
        Clock::time_point shared_until{};
        void roll(Clock::time_point now);
        long long seen(Clock::time_point now) const;
    };
    // What the cluster answers about a user's limit; the mirror may call it on any thread.
    DirectoryMirror::LimitSeen learnShared(const std::string& user, Limit which);
    struct UserLimits {
        Window windows[2];
    };
    struct Tables {
        Properties properties;
        std::map<std::size_t, std::pair<std::size_t, std::uint64_t>> by_loop;  // open, oldest
    };
    UserLimits& limitsFor(const std::string& user);  // expects mutex_ held
    static const char* limitName(Limit which);

    std::vector<RoomServer*> servers_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> rooms_;
    std::map<std::string, Tables> tables_;
    std::unordered_map<std::string, std::size_t> table_home_;  // by property set
    std::size_t next_room_loop_ = 0;
    std::unordered_map<std::string, std::size_t> sessions_;
    std::unordered_map<std::string, std::string> session_of_user_;
    std::unordered_map<std::string, UserLimits> limits_;
    std::size_t prune_limits_at_ = 4096;
    std::uint64_t next_seq_ = 1;
    DirectoryMirror* mirror_ = nullptr;
};

}  // namespace kelvora::room
