// RoomServerSettings: the tunable limits and times of a room server, with their defaults
// (read from config/room-server.json by host/SettingsFile.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace kelvora::room {

struct RoomServerSettings {
    std::string game = "chat";  // --game
    std::string bind = "127.0.0.1";
    int threads = 0;          // event loops; 0: one per core the process may run on
    unsigned short port = 0;  // 0: any free port (tests)
    std::string api_url;      // internal API base address
    std::string server_key;   // sent with every internal API request
    std::string app_key;      // empty: not checked
    // Both set: one node of a cluster of this game's room servers sharing this Redis
    // (redis://[[user]:password@]host:port[/db]); empty: a server on its own.
    std::string redis;
    // Redis's password, in place of one in `redis` (setting redis_password, or the
    // environment's KELVORA_REDIS_PASSWORD); never logged.
    std::string redis_password;
    std::string node;
    std::string public_host;  // the address clients reach a node at; empty: `bind`
    // How long another node's heartbeat record must stay gone before this node settles its
    // open matches (refunds, or the bookings of a result it recorded); 0: never. Long enough
    // for a restart or a deploy to settle its own, and well after the rooms' takeover, which
    // claims a match in play first. A node cut off from Redis but not from the API books only
    // rooms Redis still calls its own; the API also lets only the first of a prize and a
    // survivor's refunds through ("SETTLED"), the record of a win included (docs/cluster.md).
    std::chrono::seconds settle_dead_node{30};
    // How long another node's heartbeat record must stay gone before this node takes over its
    // match rooms (restored from the state each home node keeps in Redis, sealed with a key
    // from `server_key`), so their players recover here. 0: no room state is kept in Redis
    // and none taken over. Every node of a game needs the same value.
    std::chrono::seconds takeover{3};
    // How long frames of a client relayed between nodes are held while Redis is away; past
    // that the client is closed (1012) and recovers its session.
    std::chrono::seconds relay_hold{10};
    // Both set: clients connect over TLS (wss) with this certificate chain and key (PEM
    // files); both empty: plain TCP, for this machine.
    std::string tls_certificate;
    std::string tls_key;
    std::chrono::seconds recovery_allowance{120};
    std::chrono::seconds connect_deadline{10};
    std::chrono::seconds hold_seat{15};
    std::chrono::seconds empty_room_grace{30};
    std::chrono::seconds idle_timeout{30};
    std::chrono::seconds stats_log{60};  // 0: no periodic counts in the log
    std::size_t max_frame_bytes = 8192;
    std::size_t max_chat_bytes = 4096;
    std::size_t max_queue_bytes = 1 << 20;
    // A loop turn's socket writes go to the kernel together through io_uring where it can be
    // had; false: one write call per socket.
    bool batched_sends = true;
    std::size_t kept_messages = 512;
    std::size_t kept_bytes = 256 * 1024;
    double frames_per_second = 20;
    double frame_burst = 40;
    int refused_frames_before_close = 200;
    int creates_per_minute = 10;
    int failed_joins_per_minute = 10;
    nlohmann::json games = nlohmann::json::object();  // per-game settings by game name
};

}  // namespace kelvora::room
