// What matches owe, kept in Redis next to each node's own settlement journal, and the claiming
// of a dead node's open matches by a survivor (docs/cluster.md, "When a node dies").
#include <iostream>
#include <nlohmann/json.hpp>

#include "cluster/ClusterNode.h"

namespace kelvora::room {

namespace {

using common::RedisScript;

constexpr const char* kClaimSeconds = "2592000";  // a claim is remembered for 30 days

// Records a match's news under the node that owns it (the first to write it).
// KEYS: the match's record. ARGV: prefix, match, this node, field, value.
const RedisScript kRecord(R"lua(
redis.call('HSETNX', KEYS[1], 'node', ARGV[3])
local owner = redis.call('HGET', KEYS[1], 'node')
redis.call('HSET', KEYS[1], ARGV[4], ARGV[5])
redis.call('SADD', ARGV[1] .. 'owing:' .. owner, ARGV[2])
redis.call('SADD', ARGV[1] .. 'owing', owner)
return 1
)lua");

// A booking answered (ARGV[4] its key, empty for none); a record whose settlement is all
// answered goes. KEYS: the match's record. ARGV: prefix, match, this node, key.
const RedisScript kAnswered(R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end
if ARGV[4] ~= '' then redis.call('HSET', KEYS[1], 'done:' .. ARGV[4], '1') end
local settle = redis.call('HGET', KEYS[1], 'settle')
if not settle then return 0 end
for _, b in ipairs(cjson.decode(settle)) do
  local user = (b.fields and b.fields.user_id) or ''
  if redis.call('HEXISTS', KEYS[1], 'done:' .. b.tag .. '|' .. user) == 0 then return 0 end
end
local owner = redis.call('HGET', KEYS[1], 'node')
redis.call('DEL', KEYS[1])
if owner then
  redis.call('SREM', ARGV[1] .. 'owing:' .. owner, ARGV[2])
  if redis.call('SCARD', ARGV[1] .. 'owing:' .. owner) == 0 then
    redis.call('SREM', ARGV[1] .. 'owing', owner)
  end
end
return 1
)lua");

// Of the matches an earlier run of this node left open, those no other node has claimed.
// ARGV: prefix, this node, claim seconds, match...
const RedisScript kKeepOwn(R"lua(
local mine = {}
for i = 4, #ARGV do
  local claim = ARGV[1] .. 'claim:' .. ARGV[i]
  local holder = redis.call('GET', claim)
  if not holder then
    redis.call('SET', claim, ARGV[2], 'EX', ARGV[3])
    holder = ARGV[2]
  end
  if holder == ARGV[2] then table.insert(mine, ARGV[i]) end
end
return mine
)lua");

// The nodes of a set ("owing": they owe something; "snapnodes": they have rooms written out)
// with no heartbeat record. ARGV: prefix, the set.
const RedisScript kSilentNodes(R"lua(
local out = {}
for _, node in ipairs(redis.call('SMEMBERS', ARGV[1] .. ARGV[2])) do
  if redis.call('EXISTS', ARGV[1] .. 'node:' .. node) == 0 then table.insert(out, node) end
end
return out
)lua");

// Takes over every open match of a dead node that nobody else has claimed: the claim key names
// this node, and so does the record. Nothing is taken while the node's record is back.
// Returns match, fields of its record (flat), ... ARGV: prefix, dead node, this node, claim
// seconds.
const RedisScript kClaim(R"lua(
local p, dead, me = ARGV[1], ARGV[2], ARGV[3]
if redis.call('EXISTS', p .. 'node:' .. dead) == 1 then return {} end
local out = {}
for _, m in ipairs(redis.call('SMEMBERS', p .. 'owing:' .. dead)) do
  local claim = p .. 'claim:' .. m
  local holder = redis.call('GET', claim)
  if (not holder or holder == dead) and redis.call('EXISTS', p .. 'owes:' .. m) == 1 then
    redis.call('SET', claim, me, 'EX', ARGV[4])
    redis.call('HSET', p .. 'owes:' .. m, 'node', me)
    redis.call('SADD', p .. 'owing:' .. me, m)
    redis.call('SADD', p .. 'owing', me)
    table.insert(out, m)
    table.insert(out, redis.call('HGETALL', p .. 'owes:' .. m))
  end
end
redis.call('DEL', p .. 'owing:' .. dead)
redis.call('SREM', p .. 'owing', dead)
return out
)lua");

// kRecord's arguments for a fee asked for (a booking's JSON).
std::vector<std::string> feeRecord(const std::string& prefix, const std::string& match,
                                   const std::string& node, const std::string& fee) {
    auto j = nlohmann::json::parse(fee, nullptr, false);
    std::string user;
    if (j.is_object() && j.contains("fields") && j["fields"].is_object())
        user = j["fields"].value("user_id", "");
    return {prefix, match, node, "fee:" + user, fee};
}

}  // namespace

void ClusterNode::feeAsked(const std::string& match, const std::string& fee) {
    redis_.eval(kRecord, {key("owes:" + match)}, feeRecord(prefix_, match, settings_.node, fee),
                {});
}

void ClusterNode::feeAskedThen(const std::string& match, const std::string& fee, EventLoop& loop,
                               std::function<void()> recorded) {
    // Recorded or not, the fee goes out then: with Redis away the node still takes its own
    // tables' fees (docs/cluster.md, "Settling a dead node's matches").
    redis_.eval(
        kRecord, {key("owes:" + match)}, feeRecord(prefix_, match, settings_.node, fee),
        [recorded = std::move(recorded)](RedisReply) { recorded(); }, posterFor(loop));
}

void ClusterNode::settled(const std::string& match, const std::string& bookings) {
    redis_.eval(kRecord, {key("owes:" + match)},
                {prefix_, match, settings_.node, "settle", bookings}, {});
    // A settlement with nothing left to answer (or none at all) ends the record at once.
    redis_.eval(kAnswered, {key("owes:" + match)}, {prefix_, match, settings_.node, ""}, {});
}

void ClusterNode::answered(const std::string& match, const std::string& key_within) {
    redis_.eval(kAnswered, {key("owes:" + match)}, {prefix_, match, settings_.node, key_within},
                {});
}

void ClusterNode::keepOwn(std::vector<std::string> matches, EventLoop& loop,
                          std::function<void(std::set<std::string> mine)> done) {
    std::vector<std::string> args{prefix_, settings_.node, kClaimSeconds};
    std::set<std::string> all(matches.begin(), matches.end());
    args.insert(args.end(), matches.begin(), matches.end());
    redis_.eval(
        kKeepOwn, {}, std::move(args),
        [all, done = std::move(done)](RedisReply r) {
            if (r.type != RedisReply::Type::Array) {
                // Redis away: nobody can claim them either; the API books each only once.
                std::cerr << "kelvora-room: Redis did not answer which unfinished matches are "
                             "still this node's; settling them all\n";
                return done(all);
            }
            std::set<std::string> mine;
            for (const auto& e : r.elements) mine.insert(e.text);
            done(std::move(mine));
        },
        posterFor(loop));
}

void ClusterNode::adopt(EventLoop& loop, std::function<void(OwedMatch)> owe) {
    std::lock_guard lock(mutex_);
    adopt_loop_ = &loop;
    adopt_ = std::move(owe);
}

void ClusterNode::claimSilent(const char* nodes, SilentSince& since,
                              std::chrono::milliseconds after,
                              void (ClusterNode::*claim)(const std::string&)) {
    redis_.eval(kSilentNodes, {}, {prefix_, nodes}, [this, &since, after, claim](RedisReply r) {
        if (r.type != RedisReply::Type::Array) return;  // Redis away: no news of any node
        auto now = std::chrono::steady_clock::now();
        std::vector<std::string> due;
        {
            std::lock_guard lock(mutex_);
            SilentSince still;
            for (const auto& e : r.elements) {
                if (e.text == settings_.node) continue;
                auto it = since.find(e.text);
                auto first = it == since.end() ? now : it->second;
                if (now - first >= after)
                    due.push_back(e.text);
                else
                    still[e.text] = first;
            }
            // A node seen again starts its allowance afresh next time.
            since = std::move(still);
        }
        for (const auto& node : due) (this->*claim)(node);
    });
}

void ClusterNode::settleDeadNodes() {
    if (settings_.settle_dead_after.count() == 0) return;
    {
        std::lock_guard lock(mutex_);
        if (!adopt_) return;  // nothing here could settle what it claims
    }
    claimSilent("owing", missing_since_, settings_.settle_dead_after, &ClusterNode::claimMatchesOf);
}

void ClusterNode::claimMatchesOf(const std::string& dead) {
    redis_.eval(
        kClaim, {}, {prefix_, dead, settings_.node, kClaimSeconds}, [this, dead](RedisReply r) {
            if (r.type != RedisReply::Type::Array) return;
            std::vector<OwedMatch> claimed;
            for (std::size_t i = 0; i + 1 < r.elements.size(); i += 2) {
                OwedMatch m;
                m.match = r.elements[i].text;
                const auto& fields = r.elements[i + 1].elements;
                for (std::size_t f = 0; f + 1 < fields.size(); f += 2) {
                    const std::string& name = fields[f].text;
                    const std::string& value = fields[f + 1].text;
                    if (name.rfind("fee:", 0) == 0)
                        m.fees.push_back(value);
                    else if (name == "settle")
                        m.settlement = value;
                    else if (name.rfind("done:", 0) == 0)
                        m.answered.push_back(name.substr(5));
                }
                claimed.push_back(std::move(m));
            }
            if (claimed.empty()) return;
            std::cerr << "kelvora-room: node " << dead << " is gone; node " << settings_.node
                      << " settles its " << claimed.size() << " open matches\n";
            std::lock_guard lock(mutex_);
            if (!adopt_loop_) return;
            auto owe = adopt_;
            for (auto& m : claimed) adopt_loop_->post([owe, m = std::move(m)] { owe(m); });
        });
}

}  // namespace kelvora::room
