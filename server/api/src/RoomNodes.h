// Which room-server node a client is sent to: the nodes of each game alive in Redis (their
// heartbeat records, docs/cluster.md), read every second on a thread of its own so the session
// reply never waits on Redis. Among a game's nodes the one with the fewest sessions is handed
// out, counting the clients sent to it since the last read; equals take turns.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kelvora/common/RedisClient.h"

namespace kelvora::api {

// One node as its heartbeat record describes it.
struct RoomNode {
    std::string name;
    std::string host;
    std::string port;
    bool tls = false;
    int64_t sessions = 0;
};

class RoomNodes {
  public:
    struct Options {
        common::RedisAddress redis;
        std::chrono::milliseconds refresh{1000};
        // How long the last nodes read are still handed out once Redis stops answering.
        std::chrono::milliseconds keepLast{30000};
    };
    // The games whose nodes are read (the room server's --game names).
    static constexpr const char* kGames[] = {"ludo", "snakes"};

    explicit RoomNodes(Options options);
    ~RoomNodes();
    RoomNodes(const RoomNodes&) = delete;
    RoomNodes& operator=(const RoomNodes&) = delete;

    // Reads Redis once, then keeps reading every `refresh` until stop().
    void start();
    void stop();
    // One read of every game's nodes; false (and the previous nodes kept) when Redis failed.
    bool refreshNow();

    // The server object for a client of `game` ({"key":...,"ipaddress":...,"port":...,"tls":...}
    // with `keyJson` as the key's JSON text), or "" when no live node is known: the caller then
    // hands out its configured server.
    std::string pick(const std::string& game, const std::string& keyJson);

    // A heartbeat record's fields as Redis returns them (HGETALL); nullopt when unusable.
    static std::optional<RoomNode> parseRecord(const std::string& name,
                                               const std::vector<std::string>& fields);

  private:
    struct Entry {
        std::string fields;  // ,"ipaddress":"...","port":"...","tls":"0"} (after the key)
        int64_t sessions = 0;
        std::atomic<int64_t> sent{0};  // clients handed this node since the read
    };
    struct Game {
        std::vector<std::unique_ptr<Entry>> nodes;  // by name
        std::atomic<uint64_t> turn{0};
    };
    struct Snapshot {
        std::map<std::string, Game> games;
    };
    std::shared_ptr<Snapshot> current() const;

    Options options_;
    common::RedisClient redis_;
    mutable std::mutex mutex_;
    std::shared_ptr<Snapshot> snapshot_;  // the last good read; null before the first
    std::condition_variable wake_;
    bool stopping_ = false;
    // Steady-clock milliseconds of the first failed read since the last good one; 0: none.
    std::atomic<int64_t> failingSince_{0};
    std::thread refresher_;
};

}  // namespace kelvora::api
