// ClusterLink: what a room server asks of the other nodes of its game when several processes
// share one directory (cluster/ClusterNode.h, on Redis). Network-free: the core sees node
// names, lookups answered on its own loop, and frames handed on to another node.
//
// A room lives on its home node. A client connected elsewhere is relayed: its node (the edge)
// keeps the socket, hands the session and the request to the home node once, then passes
// every later frame through; the home node handles them as its own connection's.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/Connection.h"
#include "core/EventLoop.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

// What ServerDirectory tells the other nodes: the rooms, open tables and sessions of this one.
// Called under the directory's lock; an implementation only queues the news.
class DirectoryMirror {
  public:
    virtual ~DirectoryMirror() = default;
    virtual void roomClaimed(const std::string& id) = 0;
    virtual void roomErased(const std::string& id) = 0;
    // `open` public tables of a property set have a free seat on this node (every loop).
    virtual void tablesOpen(const std::string& bucket_key, const Properties& properties,
                            std::size_t open) = 0;
    virtual void sessionPlaced(const std::string& secret, const std::string& user) = 0;
    virtual void sessionErased(const std::string& secret, const std::string& user) = 0;
    // A per-user limit counted over every node ("creates", "failed_joins"): with `add` one more
    // event of it here, else only a look. `seen` may get, on any thread, the count of the
    // user's current minute over all nodes and how long that minute still runs.
    using LimitSeen = std::function<void(long long count, std::chrono::milliseconds left)>;
    virtual void sharedLimit(const std::string& which, const std::string& user, bool add,
                             LimitSeen seen) {
        (void)which, (void)user, (void)add, (void)seen;
    }
};

class ClusterLink {
  public:
    // The node named, or nullopt: this node (or no answer: the node acts alone meanwhile).
    using Where = std::function<void(std::optional<std::string> node)>;
    virtual ~ClusterLink() = default;
    virtual const std::string& node() const = 0;

    // Each answer runs on `loop`.
    virtual void tableNode(const std::string& bucket_key, EventLoop& loop, Where done) = 0;
    virtual void matchingNode(const Properties& wanted, EventLoop& loop, Where done) = 0;
    virtual void roomNode(const std::string& id, EventLoop& loop, Where done) = 0;
    virtual void sessionNode(const std::string& secret, EventLoop& loop, Where done) = 0;

    // Edge side: from now on connection `id` of loop `loop` is served by `node`. `account`
    // and `secret` are the session handed over (none for a recovery); `request` is handled
    // there first.
    virtual void relayOpen(const std::string& node, std::uint64_t id, std::size_t loop,
                           const Account* account, const std::string& secret,
                           const std::string& request) = 0;
    virtual void relayFrame(const std::string& node, std::uint64_t id, bool binary,
                            const std::string& frame) = 0;
    virtual void relayClosed(const std::string& node, std::uint64_t id) = 0;
    // Edge side: `node` gives connection `id`'s session back (RoomServer::relayedBack), once
    // the frames sent before are handled there.
    virtual void relayTakeBack(const std::string& node, std::uint64_t id) = 0;

    // Rooms that outlive their node (cluster/RoomTakeover.cpp). Whether match rooms write
    // their state for the other nodes at all.
    virtual bool keepsSnapshots() const { return false; }
    // Writes room `id`'s state (the room's own JSON) while the room is this node's, with its
    // members' sessions (a JSON array of [recovery code, user]), so that whoever takes the room
    // over takes their session records with it; `done` gets, on loop `loop`'s event loop, 1
    // (written), 0 (another node has the room now) or -1 (no answer).
    virtual void saveSnapshot(const std::string& /*id*/, const std::string& /*match*/,
                              const std::string& /*sessions*/, const std::string& /*snapshot*/,
                              std::size_t /*loop*/, std::function<void(int saved)> /*done*/) {}
    // The room's state goes (the room closed, or has nothing left to restore).
    virtual void releaseSnapshot(const std::string& /*id*/, const std::string& /*match*/) {}
    // Whether the room (and its match) is still this node's, asked right before booking its
    // money; its state goes with the same step, so no other node takes it over from then on.
    // Held (asked again) while Redis does not answer; `done` runs on `loop`.
    virtual void confirmHome(const std::string& /*id*/, const std::string& /*match*/,
                             EventLoop& /*loop*/, std::function<void(bool home)> done) {
        done(true);
    }
    // Runs `done` on `loop` once every record this node has sent so far is in Redis (or Redis
    // did not answer), so that another node asking right after finds them: a room's code is
    // answered to its creator only then.
    virtual void afterWrites(EventLoop& /*loop*/, std::function<void()> done) { done(); }
};

}  // namespace kelvora::room
