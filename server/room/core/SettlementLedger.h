// SettlementLedger: what the matches of this node owe, kept where the other nodes of its game
// can read it (cluster/ClusterNode.h, in Redis), so that a node that dies has its matches
// settled by a survivor. Network-free: the core passes the settlement journal's own JSON of
// each booking, keyed by match; a booking's key within its match is "<tag>|<user>".
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/EventLoop.h"

namespace kelvora::room {

// One match a dead node left open, as the cluster recorded it.
struct OwedMatch {
    std::string match;
    std::vector<std::string> fees;  // each fee asked for (a booking's JSON)
    std::string settlement;         // JSON array of the bookings that settle it; empty: none yet
    std::vector<std::string> answered;  // keys of the bookings the API answered
};

class SettlementLedger {
  public:
    virtual ~SettlementLedger() = default;
    // These only queue the news (called on any loop).
    virtual void feeAsked(const std::string& match, const std::string& fee) = 0;
    // As feeAsked, and `recorded` runs on `loop` once the record is where the other nodes
    // read it, or could not be put there (Redis away): only then is the fee asked of the API.
    virtual void feeAskedThen(const std::string& match, const std::string& fee, EventLoop& loop,
                              std::function<void()> recorded) {
        feeAsked(match, fee);
        loop.post(std::move(recorded));
    }
    virtual void settled(const std::string& match, const std::string& bookings) = 0;
    virtual void answered(const std::string& match, const std::string& key) = 0;
    // An earlier run of this node left `matches` open: `done` gets, on `loop`, those that are
    // still this node's to settle (a survivor may have claimed the others meanwhile).
    virtual void keepOwn(std::vector<std::string> matches, EventLoop& loop,
                         std::function<void(std::set<std::string> mine)> done) = 0;
    // From now on the matches this node claims from dead nodes are handed to `owe` on `loop`.
    // A node that never calls this claims nothing.
    virtual void adopt(EventLoop& loop, std::function<void(OwedMatch)> owe) = 0;
};

// What the host gives each loop's games (ServerShared): the node's ledger and the loop.
struct ClusterServices {
    SettlementLedger* ledger = nullptr;  // null: not in a cluster
    EventLoop* loop = nullptr;
};

}  // namespace kelvora::room
