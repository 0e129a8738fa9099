// Rooms that outlive their node: each match room's state kept in Redis while it is this node's,
// the rooms of a node gone longer than the takeover delay claimed by a survivor and restored
// there, and the fence that keeps a node from booking a room it no longer owns
// (docs/cluster.md, "Taking over a gone node's rooms").
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <iostream>

#include "cluster/ClusterNode.h"
#include "core/RoomServer.h"

namespace kelvora::room {

namespace {

using common::RedisScript;

constexpr const char* kClaimSeconds = "2592000";  // as a dead node's settlement claim
constexpr std::size_t kNonce = 12, kTag = 16;
constexpr char kSealVersion = 1;

// A room is another node's when its home record names that node, or when its match's
// settlement claim does: the claim outlives the room record, which the new home deletes as the
// room closes there. Neither there (Redis restarted empty, say): the room is this node's.

// Writes a room's snapshot while the room is this node's. 1: written; 0: another node has it.
// KEYS: room, snapshot, match claim. ARGV: this node, sealed state, match, prefix, room id,
// the members' sessions.
const RedisScript kSaveSnapshot(R"lua(
local home = redis.call('GET', KEYS[1])
if home and home ~= ARGV[1] then return 0 end
local claim = redis.call('GET', KEYS[3])
if claim and claim ~= ARGV[1] then return 0 end
if not home then redis.call('SET', KEYS[1], ARGV[1]) end
redis.call('HSET', KEYS[2], 'data', ARGV[2], 'match', ARGV[3], 'sessions', ARGV[6])
redis.call('SADD', ARGV[4] .. 'snaps:' .. ARGV[1], ARGV[5])
redis.call('SADD', ARGV[4] .. 'snapnodes', ARGV[1])
return 1
)lua");

// The room is still this node's: its snapshot goes (nobody may restore a room whose money is
// being booked, or that closed). 1: this node's; 0: another node's.
// KEYS: room, snapshot, match claim. ARGV: this node, prefix, room id.
const RedisScript kReleaseSnapshot(R"lua(
local home = redis.call('GET', KEYS[1])
if home and home ~= ARGV[1] then return 0 end
local claim = redis.call('GET', KEYS[3])
if claim and claim ~= ARGV[1] then return 0 end
redis.call('DEL', KEYS[2])
redis.call('SREM', ARGV[2] .. 'snaps:' .. ARGV[1], ARGV[3])
return 1
)lua");

// Takes every written-out room of a gone node whose match nobody else settles: the room's home
// record names this node, so do the match's settlement claim and record. Nothing is taken
// while the node's record is back. Returns room id, sealed state, ...
// ARGV: prefix, gone node, this node, claim seconds.
const RedisScript kClaimRooms(R"lua(
local p, gone, me = ARGV[1], ARGV[2], ARGV[3]
if redis.call('EXISTS', p .. 'node:' .. gone) == 1 then return {} end
local out = {}
for _, id in ipairs(redis.call('SMEMBERS', p .. 'snaps:' .. gone)) do
  local snap = p .. 'snap:' .. id
  local data = redis.call('HGET', snap, 'data')
  local match = redis.call('HGET', snap, 'match') or ''
  local holder = match ~= '' and redis.call('GET', p .. 'claim:' .. match)
  if data and redis.call('GET', p .. 'room:' .. id) == gone and
      (not holder or holder == gone) then
    redis.call('SET', p .. 'room:' .. id, me)
    redis.call('SADD', p .. 'snaps:' .. me, id)
    -- The members' sessions come along, so their recoveries find this node at once (a user's
    -- record is moved only while it still names that session on the gone node).
    local sessions = redis.call('HGET', snap, 'sessions')
    if sessions then
      for _, s in ipairs(cjson.decode(sessions)) do
        redis.call('SET', p .. 'session:' .. s[1], me)
        if redis.call('GET', p .. 'user:' .. s[2]) == gone .. '|' .. s[1] then
          redis.call('SET', p .. 'user:' .. s[2], me .. '|' .. s[1])
        end
      end
    end
    if match ~= '' then
      redis.call('SET', p .. 'claim:' .. match, me, 'EX', ARGV[4])
      if redis.call('EXISTS', p .. 'owes:' .. match) == 1 then
        redis.call('HSET', p .. 'owes:' .. match, 'node', me)
        redis.call('SREM', p .. 'owing:' .. gone, match)
        redis.call('SADD', p .. 'owing:' .. me, match)
        redis.call('SADD', p .. 'owing', me)
        if redis.call('SCARD', p .. 'owing:' .. gone) == 0 then
          redis.call('SREM', p .. 'owing', gone)
        end
      end
    end
    table.insert(out, id)
    table.insert(out, data)
  elseif redis.call('GET', p .. 'room:' .. id) == gone then
    redis.call('DEL', snap)  -- settled by a survivor already: nothing to go on from
  end
end
redis.call('DEL', p .. 'snaps:' .. gone)
redis.call('SREM', p .. 'snapnodes', gone)
redis.call('SADD', p .. 'snapnodes', me)
return out
)lua");

// The node holding a session: its name while it is alive; "?" and its name while it is gone
// but has rooms that may still be taken over; else nothing. KEYS: the session. ARGV: prefix.
const RedisScript kSessionHome(R"lua(
local node = redis.call('GET', KEYS[1])
if not node then return false end
if redis.call('EXISTS', ARGV[1] .. 'node:' .. node) == 1 then return node end
if redis.call('SISMEMBER', ARGV[1] .. 'snapnodes', node) == 1 then return '?' .. node end
return false
)lua");

// Of these rooms, those another node has now. ARGV: prefix, this node, (room id, match)...
const RedisScript kLostRooms(R"lua(
local out = {}
for i = 3, #ARGV - 1, 2 do
  local home = redis.call('GET', ARGV[1] .. 'room:' .. ARGV[i])
  local claim = ARGV[i + 1] ~= '' and redis.call('GET', ARGV[1] .. 'claim:' .. ARGV[i + 1])
  if (home and home ~= ARGV[2]) or (claim and claim ~= ARGV[2]) then
    table.insert(out, ARGV[i])
  end
end
return out
)lua");

}  // namespace

// ---- sealing ---------------------------------------------------------------------------
// A snapshot holds the dice seed (secret until the result) and the members' recovery codes:
// it is kept in Redis only sealed (AES-256-GCM) under a key every node of the game derives
// from the server key they share, so reading or altering Redis reveals or forges neither.

std::string ClusterNode::snapshotKeyFrom(const std::string& server_key) {
    static const char kLabel[] = "kelvora room snapshot v1";
    unsigned char key[32];
    unsigned int len = sizeof key;
    HMAC(EVP_sha256(), server_key.data(), static_cast<int>(server_key.size()),
         reinterpret_cast<const unsigned char*>(kLabel), sizeof kLabel - 1, key, &len);
    return std::string(reinterpret_cast<char*>(key), sizeof key);
}

std::optional<std::string> ClusterNode::seal(const std::string& plain) const {
    if (settings_.snapshot_key.size() != 32) return std::nullopt;
    std::string out(1 + kNonce + plain.size() + kTag, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = kSealVersion;
    if (RAND_bytes(bytes + 1, kNonce) != 1) return std::nullopt;
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int n = 0, fin = 0;
    bool ok =
        c && EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
        EVP_EncryptInit_ex(c, nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(settings_.snapshot_key.data()),
                           bytes + 1) == 1 &&
        EVP_EncryptUpdate(c, nullptr, &n, bytes, 1) == 1 &&  // the version byte is signed too
        EVP_EncryptUpdate(c, bytes + 1 + kNonce, &n,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(c, bytes + 1 + kNonce + n, &fin) == 1 &&
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, kTag, bytes + 1 + kNonce + plain.size()) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::string> ClusterNode::unseal(const std::string& sealed) const {
    if (settings_.snapshot_key.size() != 32 || sealed.size() < 1 + kNonce + kTag ||
        sealed[0] != kSealVersion)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    std::size_t size = sealed.size() - 1 - kNonce - kTag;
    std::string plain(size, '\0');
    unsigned char tag[kTag];
    std::copy(bytes + 1 + kNonce + size, bytes + sealed.size(), tag);
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int n = 0, fin = 0;
    bool ok =
        c && EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
        EVP_DecryptInit_ex(c, nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(settings_.snapshot_key.data()),
                           bytes + 1) == 1 &&
        EVP_DecryptUpdate(c, nullptr, &n, bytes, 1) == 1 &&
        EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(plain.data()), &n, bytes + 1 + kNonce,
                          static_cast<int>(size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1 &&
        EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(plain.data()) + n, &fin) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) return std::nullopt;
    return plain;
}

// ---- the home node ---------------------------------------------------------------------

bool ClusterNode::keepsSnapshots() const {
    return settings_.takeover_after.count() > 0;
}

void ClusterNode::saveSnapshot(const std::string& id, const std::string& match,
                               const std::string& sessions, const std::string& snapshot,
                               std::size_t loop, std::function<void(int saved)> done) {
    auto sealed = seal(snapshot);
    if (!sealed) {
        std::cerr << "kelvora-room: room " << id << ": its state could not be sealed\n";
        return;
    }
    EventLoop& on = directory_.server(loop).loop();
    redis_.eval(
        kSaveSnapshot, {key("room:" + id), key("snap:" + id), key("claim:" + match)},
        {settings_.node, std::move(*sealed), match, prefix_, id, sessions},
        [this, id, match, loop, done = std::move(done)](RedisReply r) {
            int saved = r.type == RedisReply::Type::Integer ? static_cast<int>(r.integer) : -1;
            if (saved == 1) {
                std::lock_guard lock(mutex_);
                written_[id] = {loop, match};
            }
            done(saved);
        },
        posterFor(on));
}

void ClusterNode::releaseSnapshot(const std::string& id, const std::string& match) {
    // Forgotten on the answer: one to a write still on its way comes first.
    redis_.eval(kReleaseSnapshot, {key("room:" + id), key("snap:" + id), key("claim:" + match)},
                {settings_.node, prefix_, id}, [this, id](RedisReply r) {
                    if (r.type != RedisReply::Type::Integer) return;
                    std::lock_guard lock(mutex_);
                    written_.erase(id);
                });
}

void ClusterNode::confirmHome(const std::string& id, const std::string& match, EventLoop& loop,
                              std::function<void(bool home)> done) {
    redis_.eval(
        kReleaseSnapshot, {key("room:" + id), key("snap:" + id), key("claim:" + match)},
        {settings_.node, prefix_, id},
        [this, id, match, &loop, done = std::move(done)](RedisReply r) mutable {
            if (r.type != RedisReply::Type::Integer) {
                // Redis away: whether a survivor holds the room cannot be told; the booking
                // waits until it can.
                loop.startTimer(std::chrono::milliseconds(500),
                                [this, id, match, &loop, done = std::move(done)]() mutable {
                                    confirmHome(id, match, loop, std::move(done));
                                });
                return;
            }
            {
                std::lock_guard lock(mutex_);
                written_.erase(id);
            }
            done(r.integer == 1);
        },
        posterFor(loop));
}

// On the heartbeat: rooms of this node another node has taken over (this node was cut off or
// frozen meanwhile) close here without booking anything.
void ClusterNode::closeLostRooms() {
    std::vector<std::string> args{prefix_, settings_.node};
    {
        std::lock_guard lock(mutex_);
        if (written_.empty()) return;
        for (const auto& [id, where] : written_) {
            args.push_back(id);
            args.push_back(where.second);
        }
    }
    redis_.eval(kLostRooms, {}, std::move(args), [this](RedisReply r) {
        if (r.type != RedisReply::Type::Array) return;
        for (const auto& e : r.elements) {
            std::size_t loop;
            {
                std::lock_guard lock(mutex_);
                auto it = written_.find(e.text);
                if (it == written_.end()) continue;
                loop = it->second.first;
                written_.erase(it);
            }
            RoomServer& server = directory_.server(loop);
            server.loop().post([&server, id = e.text] { server.roomTakenOver(id); });
        }
    });
}

// ---- survivors -------------------------------------------------------------------------

void ClusterNode::sessionNodeAfterTakeover(const std::string& secret, EventLoop& loop, Where done,
                                           std::chrono::steady_clock::time_point until) {
    redis_.eval(
        kSessionHome, {key("session:" + secret)}, {prefix_},
        [this, secret, &loop, until, done = std::move(done)](RedisReply r) mutable {
            bool waiting =
                r.type == RedisReply::Type::String && !r.text.empty() && r.text[0] == '?';
            if (!waiting) return answerNode(std::move(r), done);
            if (std::chrono::steady_clock::now() >= until) return done(std::nullopt);
            loop.startTimer(std::chrono::milliseconds(250),
                            [this, secret, &loop, until, done = std::move(done)]() mutable {
                                sessionNodeAfterTakeover(secret, loop, std::move(done), until);
                            });
        },
        posterFor(loop));
}

void ClusterNode::takeOverGoneNodes() {
    if (settings_.takeover_after.count() == 0) return;
    claimSilent("snapnodes", homeless_since_, settings_.takeover_after, &ClusterNode::claimRoomsOf);
}

void ClusterNode::claimRoomsOf(const std::string& gone) {
    redis_.eval(kClaimRooms, {}, {prefix_, gone, settings_.node, kClaimSeconds},
                [this, gone](RedisReply r) {
                    if (r.type != RedisReply::Type::Array || r.elements.empty()) return;
                    std::size_t rooms = r.elements.size() / 2;
                    std::cerr << "kelvora-room: node " << gone << " is gone; node "
                              << settings_.node << " takes over its " << rooms << " rooms\n";
                    for (std::size_t i = 0; i + 1 < r.elements.size(); i += 2)
                        restoreClaimed(r.elements[i].text, r.elements[i + 1].text);
                });
}

void ClusterNode::restoreClaimed(const std::string& id, const std::string& sealed) {
    auto plain = unseal(sealed);
    Json snapshot = plain ? Json::parse(*plain, nullptr, false) : Json();
    if (!snapshot.is_object()) {
        // Not one of ours (another server key, or altered): nothing here can go on from it.
        std::cerr << "kelvora-room: room " << id
                  << " cannot be taken over: its state does not open with this node's key\n";
        return;
    }
    std::size_t loop = next_restore_loop_++ % directory_.loops();
    RoomServer& server = directory_.server(loop);
    server.loop().post([&server, snapshot = std::move(snapshot)] { server.restoreRoom(snapshot); });
}

}  // namespace kelvora::room
