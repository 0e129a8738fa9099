// Per-user limits counted over every node of the game: one counter per user and limit in
// Redis, living for the minute its first event opened (docs/cluster.md, "Per-user limits").
#include "cluster/ClusterNode.h"

namespace kelvora::room {

namespace {

using common::RedisScript;

constexpr const char* kWindowMs = "60000";

// Counts one more event (ARGV[2] = '1') or only reads; returns {count, ms the minute still
// runs}. KEYS: the counter. ARGV: window in ms, add.
const RedisScript kLimit(R"lua(
local n
if ARGV[2] == '1' then
  n = redis.call('INCR', KEYS[1])
  if n == 1 then redis.call('PEXPIRE', KEYS[1], ARGV[1]) end
else
  n = tonumber(redis.call('GET', KEYS[1]) or '0')
end
local left = redis.call('PTTL', KEYS[1])
if n > 0 and left < 0 then
  redis.call('PEXPIRE', KEYS[1], ARGV[1])
  left = tonumber(ARGV[1])
end
return {n, left}
)lua");

}  // namespace

void ClusterNode::sharedLimit(const std::string& which, const std::string& user, bool add,
                              LimitSeen seen) {
    redis_.eval(kLimit, {key("limit:" + which + ":" + user)}, {kWindowMs, add ? "1" : "0"},
                [seen = std::move(seen)](RedisReply r) {
                    // Redis away: the node goes on with its own count.
                    if (r.type != RedisReply::Type::Array || r.elements.size() != 2) return;
                    long long left = r.elements[1].integer;
                    if (left <= 0) return;
                    seen(r.elements[0].integer, std::chrono::milliseconds(left));
                });
}

}  // namespace kelvora::room
