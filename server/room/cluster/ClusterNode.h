// ClusterNode: one room server process as a node of a cluster of its game, on Redis
// (docs/cluster.md has the key layout). It keeps the node's heartbeat key alive, mirrors the
// node's directory (rooms, open public tables, sessions) into Redis, answers the loops'
// lookups with one Lua script each, and relays clients between nodes over pub/sub: one
// channel per node, so everything one node sends another arrives in the order it was sent.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cluster/RelayStreams.h"
#include "core/ClusterLink.h"
#include "core/ServerDirectory.h"
#include "core/SettlementLedger.h"
#include "kelvora/common/RedisClient.h"

namespace kelvora::room {

using common::RedisClient;
using common::RedisPoster;
using common::RedisReply;
using common::RedisSubscriber;

struct ClusterSettings {
    std::string redis_url;  // redis://[[user]:password@]host:port[/db]
    std::string node;       // this node's name, unique in the cluster
    std::string game;
    // Where clients reach this node (for the API servers; docs/cluster.md).
    std::string public_host;
    unsigned short port = 0;
    bool tls = false;
    std::chrono::milliseconds heartbeat{1000};
    std::chrono::milliseconds heartbeat_ttl{3000};
    // How long a node's heartbeat record must stay gone before a survivor settles its matches;
    // 0: this node never settles another's.
    std::chrono::milliseconds settle_dead_after{0};
    // How long a relayed client's frames are held while Redis is away before the client is
    // closed to recover instead.
    std::chrono::milliseconds relay_hold{10000};
    std::string redis_password{};  // non-empty: in place of the address's own
    // How long a node's heartbeat record must stay gone before a survivor takes its rooms
    // over; 0: no room state is written and none taken over.
    std::chrono::milliseconds takeover_after{0};
    // The 32-byte key room state is sealed with in Redis (snapshotKeyFrom the server key).
    std::string snapshot_key;
};

class RelayConnection;

class ClusterNode : public ClusterLink, public DirectoryMirror, public SettlementLedger {
  public:
    // Throws std::invalid_argument for a bad address or node name.
    ClusterNode(ClusterSettings settings, ServerDirectory& directory);
    ~ClusterNode() override;
    ClusterNode(const ClusterNode&) = delete;
    ClusterNode& operator=(const ClusterNode&) = delete;

    // Starts listening on this node's channel and beating; waits up to `up_to` for the
    // subscription (false: Redis is not there yet, the node keeps trying and acts alone).
    bool start(std::chrono::milliseconds up_to);
    // Leaves the cluster: the heartbeat key goes at once, nothing more is relayed here.
    void stop();
    static bool validNodeName(const std::string& name);
    // Every key and channel of the game starts with this: "kelvora:<game>:".
    const std::string& prefix() const { return prefix_; }
    // Redis's address for logs: the password masked.
    std::string redisUrl() const { return redis_.address().url(); }

    // ClusterLink
    const std::string& node() const override { return settings_.node; }
    void tableNode(const std::string& bucket_key, EventLoop& loop, Where done) override;
    void matchingNode(const Properties& wanted, EventLoop& loop, Where done) override;
    void roomNode(const std::string& id, EventLoop& loop, Where done) override;
    void sessionNode(const std::string& secret, EventLoop& loop, Where done) override;
    void relayOpen(const std::string& node, std::uint64_t id, std::size_t loop,
                   const Account* account, const std::string& secret,
                   const std::string& request) override;
    void relayFrame(const std::string& node, std::uint64_t id, bool binary,
                    const std::string& frame) override;
    void relayClosed(const std::string& node, std::uint64_t id) override;
    void relayTakeBack(const std::string& node, std::uint64_t id) override;
    void afterWrites(EventLoop& loop, std::function<void()> done) override;

    // DirectoryMirror
    void roomClaimed(const std::string& id) override;
    void roomErased(const std::string& id) override;
    void tablesOpen(const std::string& bucket_key, const Properties& properties,
                    std::size_t open) override;
    void sessionPlaced(const std::string& secret, const std::string& user) override;
    void sessionErased(const std::string& secret, const std::string& user) override;
    // cluster/ClusterLimits.cpp
    void sharedLimit(const std::string& which, const std::string& user, bool add,
                     LimitSeen seen) override;

    // SettlementLedger (cluster/ClusterSettlement.cpp)
    void feeAsked(const std::string& match, const std::string& fee) override;
    void feeAskedThen(const std::string& match, const std::string& fee, EventLoop& loop,
                      std::function<void()> recorded) override;
    void settled(const std::string& match, const std::string& bookings) override;
    void answered(const std::string& match, const std::string& key) override;
    void keepOwn(std::vector<std::string> matches, EventLoop& loop,
                 std::function<void(std::set<std::string> mine)> done) override;
    void adopt(EventLoop& loop, std::function<void(OwedMatch)> owe) override;

    // Taking over rooms (cluster/RoomTakeover.cpp)
    bool keepsSnapshots() const override;
    void saveSnapshot(const std::string& id, const std::string& match, const std::string& sessions,
                      const std::string& snapshot, std::size_t loop,
                      std::function<void(int saved)> done) override;
    void releaseSnapshot(const std::string& id, const std::string& match) override;
    void confirmHome(const std::string& id, const std::string& match, EventLoop& loop,
                     std::function<void(bool home)> done) override;
    static std::string snapshotKeyFrom(const std::string& server_key);

  private:
    friend class RelayConnection;
    using Json = nlohmann::json;
    std::string key(const std::string& rest) const { return prefix_ + rest; }
    std::string channel(const std::string& node) const { return prefix_ + "to:" + node; }
    void send(const std::string& node, const Json& header, const std::string& payload);
    // Relays (both ends): every message goes on the relay's stream (cluster/RelayStreams.h).
    void sendOnRelay(const RelayStreams::Key& key, const std::string& to, Json header,
                     const std::string& payload, bool last);
    void sendToEdge(const std::string& edge, std::uint64_t id, std::uint64_t relay,
                    const char* kind, const std::string& payload, int code = 0);
    // Edge side: the relay of connection `id` (`ending`: it ends with this message).
    std::optional<std::uint64_t> relayOf(std::uint64_t id, bool ending);
    void toHome(const std::string& node, std::uint64_t id, Json header, const std::string& payload,
                bool ending);
    void onMessage(const std::string& payload);  // on the subscriber's thread
    void dispatch(Json header, const std::string& message);
    // Edge side: the loop of connection `id` while relay `relay` serves it (`ending`: the
    // relay ends with the message in hand).
    std::optional<std::size_t> edgeLoop(std::uint64_t id, std::uint64_t relay, bool ending);
    void forget(const std::string& edge, std::uint64_t id, std::uint64_t relay);
    // Ends the relays whose streams held frames too long (on the heartbeat).
    void endBrokenRelays();
    void beat();
    // Redis lost this node's record: everything the node holds is written there again.
    void recordWritten(const RedisReply& reply);
    void republish();
    bool recordsJustLost();
    // Ends the relays to and from nodes whose heartbeat record is gone.
    void sweepDeadNodes();
    // Claims the open matches of nodes gone longer than the allowance (on the heartbeat).
    void settleDeadNodes();
    void claimMatchesOf(const std::string& node);
    // Room takeover, on the heartbeat: claims the rooms of nodes gone longer than the delay,
    // and closes this node's rooms that another node holds now.
    void takeOverGoneNodes();
    using SilentSince = std::map<std::string, std::chrono::steady_clock::time_point>;
    // The nodes of the set `nodes` ("owing", "snapnodes") other than this one with no heartbeat
    // record go to `claim` once they have been silent for `after` in a row; `since` keeps when
    // each was first found silent (under mutex_).
    void claimSilent(const char* nodes, SilentSince& since, std::chrono::milliseconds after,
                     void (ClusterNode::*claim)(const std::string&));
    void claimRoomsOf(const std::string& node);
    void restoreClaimed(const std::string& id, const std::string& sealed);
    void closeLostRooms();
    // The node holding a session; while that node is gone but its rooms may still be taken
    // over, asked again until `until` (a recovery then reaches the room where it went).
    void sessionNodeAfterTakeover(const std::string& secret, EventLoop& loop, Where done,
                                  std::chrono::steady_clock::time_point until);
    std::optional<std::string> seal(const std::string& plain) const;
    std::optional<std::string> unseal(const std::string& sealed) const;
    void answerNode(RedisReply reply, const Where& done);
    RedisPoster posterFor(EventLoop& loop) const;

    ClusterSettings settings_;
    std::string prefix_;
    ServerDirectory& directory_;
    RelayStreams streams_;  // before redis_: its replies may reach the streams until it stops
    RedisClient redis_;
    std::unique_ptr<RedisSubscriber> subscriber_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread heart_;
    std::map<std::pair<std::string, std::uint64_t>, std::shared_ptr<RelayConnection>> relayed_in_;
    // A connection of this node served by another: its loop and that node.
    std::map<std::uint64_t, std::pair<std::size_t, std::string>> relayed_out_;
    std::atomic<std::uint64_t> next_relay_id_{std::uint64_t(1) << 62};
    // Edge side: each relay's number (its streams' name), new for every relay opened.
    std::map<std::uint64_t, std::uint64_t> relay_of_;
    std::uint64_t next_relay_ = 0;  // set at start from the clock: unique across restarts
    // Settling dead nodes' matches: where claimed matches go, and since when each node that
    // owes something has been seen without a heartbeat record.
    EventLoop* adopt_loop_ = nullptr;
    std::function<void(OwedMatch)> adopt_;
    SilentSince missing_since_;
    // When this node last found its own record gone (Redis lost what it held).
    std::chrono::steady_clock::time_point records_lost_at_{};
    bool record_written_ = false;
    // Takeover: this node's rooms with state in Redis (by loop), since when each node with
    // rooms written out has been seen without a heartbeat record, and where restores go.
    std::map<std::string, std::pair<std::size_t, std::string>> written_;  // loop, match
    SilentSince homeless_since_;
    std::atomic<std::size_t> next_restore_loop_{0};
};

}  // namespace kelvora::room
