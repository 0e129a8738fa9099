#include "cluster/ClusterNode.h"

#include <iostream>
#include <set>
#include <stdexcept>

#include "core/RoomServer.h"

namespace kelvora::room {

namespace {

// What a relayed client is closed with when its relay lost frames: the app recovers its session.
constexpr int kRelayLost = 1012;
// How many messages one relay's stream may hold while Redis is away.
constexpr std::size_t kRelayDepth = 4096;

// The node that makes the next public table of a property set: the set's home while that
// node lives, else the node of its oldest open table, else the asking node. One script, so
// two nodes asking at once get the same answer.
using common::RedisAddress;
using common::RedisScript;

const RedisScript kTableNode(R"lua(
local home = redis.call('GET', KEYS[2])
if home and redis.call('EXISTS', ARGV[2] .. home) == 1 then return home end
for _, n in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  if redis.call('EXISTS', ARGV[2] .. n) == 1 then
    redis.call('SET', KEYS[2], n)
    return n
  end
end
redis.call('SET', KEYS[2], ARGV[1])
return ARGV[1]
)lua");

// The live node with the oldest open table having every wanted property.
const RedisScript kMatchingNode(R"lua(
local wanted = cjson.decode(ARGV[1])
local all = redis.call('HGETALL', KEYS[1])
local best, best_score
for i = 1, #all, 2 do
  local props = cjson.decode(all[i + 1])
  local fits = true
  for k, v in pairs(wanted) do
    if props[k] ~= v then fits = false break end
  end
  if fits then
    local open = redis.call('ZRANGE', ARGV[2] .. 'open:' .. all[i], 0, -1, 'WITHSCORES')
    for j = 1, #open, 2 do
      local score = tonumber(open[j + 1])
      if (not best or score < best_score) and
          redis.call('EXISTS', ARGV[2] .. 'node:' .. open[j]) == 1 then
        best, best_score = open[j], score
      end
    end
  end
end
return best
)lua");

// A node's count of open tables of one property set.
const RedisScript kTablesOpen(R"lua(
local n = tonumber(ARGV[4])
if n > 0 then
  redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
  redis.call('ZADD', KEYS[2], 'NX', ARGV[5], ARGV[3])
  redis.call('HSET', KEYS[3], ARGV[3], n)
else
  redis.call('ZREM', KEYS[2], ARGV[3])
  redis.call('HDEL', KEYS[3], ARGV[3])
  if redis.call('GET', KEYS[4]) == ARGV[3] then redis.call('DEL', KEYS[4]) end
  if redis.call('ZCARD', KEYS[2]) == 0 then redis.call('HDEL', KEYS[1], ARGV[1]) end
end
return n
)lua");

// The node a key names, if that node is alive.
const RedisScript kLiveNodeOf(R"lua(
local v = redis.call('GET', KEYS[1])
if v and redis.call('EXISTS', ARGV[1] .. v) == 1 then return v end
return false
)lua");

// A room code for this node: 1 when it is (now or already) this node's, 0 when another's.
const RedisScript kClaimRoomCode(R"lua(
if redis.call('SET', KEYS[1], ARGV[1], 'NX') then return 1 end
if redis.call('GET', KEYS[1]) == ARGV[1] then return 1 end
return 0
)lua");

const RedisScript kDeleteIfMine(R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)lua");

// A user's new session; answers the previous one (node, secret) for its node to end.
const RedisScript kPlaceSession(R"lua(
redis.call('SET', KEYS[1], ARGV[1])
local prev = redis.call('GET', KEYS[2])
redis.call('SET', KEYS[2], ARGV[1] .. '|' .. ARGV[2])
if not prev then return false end
local bar = string.find(prev, '|', 1, true)
if not bar then return false end
local pnode, psecret = string.sub(prev, 1, bar - 1), string.sub(prev, bar + 1)
if psecret == ARGV[2] then return false end
redis.call('DEL', ARGV[3] .. 'session:' .. psecret)
return {pnode, psecret}
)lua");

const RedisScript kEraseSession(R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end
if redis.call('GET', KEYS[2]) == ARGV[1] .. '|' .. ARGV[2] then redis.call('DEL', KEYS[2]) end
return 0
)lua");

// A session put back after Redis lost it: neither key is taken from a newer session.
const RedisScript kRestoreSession(R"lua(
redis.call('SET', KEYS[1], ARGV[1], 'NX')
redis.call('SET', KEYS[2], ARGV[1] .. '|' .. ARGV[2], 'NX')
return 0
)lua");

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

nlohmann::json accountJson(const Account& a) {
    return {{"user", a.user_id}, {"name", a.name},     {"image", a.image},
            {"coin", a.coin},    {"played", a.played}, {"won", a.won}};
}

Account accountFrom(const nlohmann::json& j) {
    return Account{j.value("user", ""),  j.value("name", ""),    j.value("image", ""),
                   j.value("coin", 0LL), j.value("played", 0LL), j.value("won", 0LL)};
}

}  // namespace

// A client of another node as this node's loops see it: frames come in through Redis and go
// back the same way. It can move between this node's loops like a socket.
class RelayConnection : public Connection, public std::enable_shared_from_this<RelayConnection> {
  public:
    RelayConnection(ClusterNode& node, std::string edge, std::uint64_t edge_id, std::uint64_t relay,
                    std::uint64_t id)
        : node_(node), edge_(std::move(edge)), edge_id_(edge_id), relay_(relay), id_(id) {}

    std::uint64_t relay() const { return relay_; }

    std::uint64_t id() const override { return id_; }
    bool relayed() const override { return true; }
    void sendText(SharedText text) override { out("o", *text); }
    void sendBinary(SharedText bytes) override { out("p", *bytes); }
    void close(int code) override {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            closed_ = true;
        }
        node_.sendToEdge(edge_, edge_id_, relay_, "q", {}, code);
        post([self = shared_from_this()](std::size_t loop) { self->reportClosed(loop); });
    }
    void moveTo(std::size_t loop, std::function<void(Connection&)> arrived) override {
        {
            std::lock_guard lock(mutex_);
            loop_ = loop;
            moving_ = true;
        }
        node_.directory_.server(loop).loop().post(
            [self = shared_from_this(), loop, arrived = std::move(arrived)] {
                arrived(*self);
                bool closed;
                {
                    std::lock_guard lock(self->mutex_);
                    self->moving_ = false;
                    closed = self->pending_close_;
                }
                if (closed) self->reportClosed(loop);
                self->drain(loop);
            });
    }

    // From the subscriber's thread: 't' text, 'b' binary, 'x' the client went away.
    void inbound(char kind, std::string payload) {
        {
            std::lock_guard lock(mutex_);
            inbox_.emplace_back(kind, std::move(payload));
            if (moving_) return;  // drained on arrival
        }
        post([self = shared_from_this()](std::size_t loop) { self->drain(loop); });
    }

    // On loop `on`: hands what came in to that loop's server, in order, while the connection
    // is there (a drain posted before a move finds it gone and leaves the rest to the arrival).
    void drain(std::size_t on) {
        for (;;) {
            std::pair<char, std::string> item;
            std::size_t loop;
            {
                std::lock_guard lock(mutex_);
                if (moving_ || loop_ != on || inbox_.empty() || reported_) return;
                item = std::move(inbox_.front());
                inbox_.pop_front();
                loop = loop_;
                if (item.first == 'x') closed_ = true;
            }
            RoomServer& server = node_.directory_.server(loop);
            if (item.first == 't')
                server.onText(*this, std::move(item.second));
            else if (item.first == 'b')
                server.onBinary(*this, std::move(item.second));
            else if (item.first == 'h')
                return handBack(server);
            else
                reportClosed(on);
        }
    }

  private:
    // The edge takes the client back: its session leaves this node, and nothing more is
    // sent or handled here.
    void handBack(RoomServer& server) {
        {
            std::lock_guard lock(mutex_);
            if (reported_) return;
            reported_ = true;
            closed_ = true;
        }
        auto session = server.handBackRelayed(*this);
        ClusterNode::Json header{{"k", "m"}, {"c", edge_id_}};
        if (session) {
            header["a"] = accountJson(session->first);
            header["s"] = session->second;
        }
        node_.sendOnRelay({edge_, relay_, RelayStreams::Way::ToEdge}, edge_, std::move(header), {},
                          true);
        node_.forget(edge_, edge_id_, relay_);
    }
    void out(const char* kind, const std::string& payload) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
        }
        node_.sendToEdge(edge_, edge_id_, relay_, kind, payload);
    }
    // Runs `fn(loop)` on the connection's loop of now.
    void post(std::function<void(std::size_t)> fn) {
        std::size_t loop;
        {
            std::lock_guard lock(mutex_);
            loop = loop_;
        }
        node_.directory_.server(loop).loop().post([fn = std::move(fn), loop] { fn(loop); });
    }
    void reportClosed(std::size_t on) {
        std::size_t loop;
        {
            std::lock_guard lock(mutex_);
            if (reported_) return;
            if (moving_ || loop_ != on) {
                // Moved meanwhile: the server hears it where the connection is now.
                closed_ = true;
                pending_close_ = true;
                return;
            }
            reported_ = true;
            loop = loop_;
        }
        node_.directory_.server(loop).onClosed(*this);
        node_.forget(edge_, edge_id_, relay_);
    }

    ClusterNode& node_;
    std::string edge_;
    std::uint64_t edge_id_;
    std::uint64_t relay_;  // the relay's number on the edge: its streams' name
    std::uint64_t id_;
    std::mutex mutex_;
    std::size_t loop_ = 0;
    bool moving_ = false;
    bool closed_ = false;         // nothing more goes out
    bool reported_ = false;       // the server heard onClosed
    bool pending_close_ = false;  // closed while moving: reported on arrival
    std::deque<std::pair<char, std::string>> inbox_;
};

bool ClusterNode::validNodeName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

ClusterNode::ClusterNode(ClusterSettings settings, ServerDirectory& directory)
    : settings_(std::move(settings)),
      prefix_("kelvora:" + settings_.game + ":"),
      directory_(directory),
      streams_(
          [this](const std::string& to, std::string message, std::function<void(bool)> done) {
              redis_.command({"PUBLISH", channel(to), std::move(message)},
                             [done = std::move(done)](RedisReply r) {
                                 // Taken only when a subscriber of that node's channel got it.
                                 done(r.type == RedisReply::Type::Integer && r.integer > 0);
                             });
          },
          settings_.relay_hold, kRelayDepth),
      redis_(RedisAddress::parse(settings_.redis_url, settings_.redis_password)) {
    next_relay_ = static_cast<std::uint64_t>(nowMs()) << 16;
    if (!validNodeName(settings_.node))
        throw std::invalid_argument("a node name is 1 to 64 letters, digits, '.', '-' or '_'");
}

ClusterNode::~ClusterNode() {
    stop();
}

bool ClusterNode::start(std::chrono::milliseconds up_to) {
    subscriber_ = std::make_unique<RedisSubscriber>(
        redis_.address(),
        [this](const std::string&, const std::string& payload) { onMessage(payload); });
    subscriber_->subscribe(channel(settings_.node));
    bool ready = subscriber_->waitReady(up_to);
    beat();
    heart_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, settings_.heartbeat, [&] { return stopping_; })) {
            lock.unlock();
            beat();
            lock.lock();
        }
    });
    return ready;
}

void ClusterNode::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    if (heart_.joinable()) heart_.join();
    subscriber_.reset();
    redis_.call({"DEL", key("node:" + settings_.node)});
    redis_.call({"SREM", key("nodes"), settings_.node});
}

void ClusterNode::beat() {
    // The record the API servers read, then its expiry, then the name (in that order).
    std::string record = key("node:" + settings_.node);
    redis_.command(
        {"HSET", record, "host", settings_.public_host, "port", std::to_string(settings_.port),
         "tls", settings_.tls ? "1" : "0", "sessions", std::to_string(directory_.sessionCount())},
        [this](RedisReply r) { recordWritten(r); });
    redis_.command({"PEXPIRE", record, std::to_string(settings_.heartbeat_ttl.count())}, {});
    redis_.command({"SADD", key("nodes"), settings_.node}, {});
    sweepDeadNodes();
    endBrokenRelays();
    settleDeadNodes();
    takeOverGoneNodes();
    closeLostRooms();
}

void ClusterNode::recordWritten(const RedisReply& reply) {
    // HSET counts the fields it added: a record made afresh means Redis lost what this node
    // had written (restarted empty, flushed, or this node was cut off past the record's expiry).
    if (reply.type == RedisReply::Type::Integer && reply.integer > 0) {
        {
            std::lock_guard lock(mutex_);
            // The first record of all is new anyway.
            if (record_written_) records_lost_at_ = std::chrono::steady_clock::now();
        }
        republish();
    }
    if (reply.ok()) {
        std::lock_guard lock(mutex_);
        record_written_ = true;
    }
    // Redis answers: relayed frames held while it was away go out again, in order.
    if (reply.ok()) streams_.resend();
}

bool ClusterNode::recordsJustLost() {
    // Redis lost every record at once (restarted empty): the other nodes write theirs again
    // on their next beat, so a record missing meanwhile says nothing of its node.
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::now() - records_lost_at_ < 2 * settings_.heartbeat;
}

void ClusterNode::republish() {
    directory_.republish([this](const ServerDirectory::Holdings& held) {
        for (const auto& id : held.rooms) roomClaimed(id);
        for (const auto& [bucket, properties, open] : held.tables)
            tablesOpen(bucket, properties, open);
        for (const auto& [secret, user] : held.sessions)
            redis_.eval(kRestoreSession, {key("session:" + secret), key("user:" + user)},
                        {settings_.node, secret}, {});
    });
}

void ClusterNode::sweepDeadNodes() {
    std::set<std::string> peers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [from, connection] : relayed_in_) peers.insert(from.first);
        for (const auto& [id, to] : relayed_out_) peers.insert(to.second);
    }
    for (const auto& peer : peers) {
        redis_.command({"EXISTS", key("node:" + peer)}, [this, peer](RedisReply r) {
            // Only a record Redis says is gone counts: Redis away is no news of the node.
            if (r.type != RedisReply::Type::Integer || r.integer != 0 || recordsJustLost()) return;
            std::vector<std::shared_ptr<RelayConnection>> in;
            std::vector<std::pair<std::uint64_t, std::size_t>> out;
            {
                std::lock_guard lock(mutex_);
                for (const auto& [from, connection] : relayed_in_)
                    if (from.first == peer) in.push_back(connection);
                for (auto it = relayed_out_.begin(); it != relayed_out_.end();) {
                    if (it->second.second != peer) {
                        ++it;
                        continue;
                    }
                    out.emplace_back(it->first, it->second.first);
                    it = relayed_out_.erase(it);
                }
            }
            // Its clients here will never send again: dropped, as if their sockets closed
            // (the sessions wait out the recovery allowance).
            for (auto& connection : in) connection->inbound('x', {});
            // Clients whose room was there: closed as "going away", so they sign in again.
            for (auto [id, loop] : out) {
                RoomServer& server = directory_.server(loop);
                server.loop().post([&server, id] { server.relayedOut(id, 1001, {}); });
            }
        });
    }
}

RedisPoster ClusterNode::posterFor(EventLoop& loop) const {
    return [&loop](std::function<void()> fn) { loop.post(std::move(fn)); };
}

void ClusterNode::answerNode(RedisReply reply, const Where& done) {
    if (reply.type == RedisReply::Type::String && !reply.text.empty())
        done(reply.text);
    else
        done(std::nullopt);  // none, or Redis away: this node acts alone
}

void ClusterNode::tableNode(const std::string& bucket_key, EventLoop& loop, Where done) {
    redis_.eval(
        kTableNode, {key("open:" + bucket_key), key("home:" + bucket_key)},
        {settings_.node, key("node:")},
        [this, done = std::move(done)](RedisReply r) { answerNode(std::move(r), done); },
        posterFor(loop));
}

void ClusterNode::matchingNode(const Properties& wanted, EventLoop& loop, Where done) {
    Json w = Json::object();
    for (const auto& [k, v] : wanted) w[k] = v;
    redis_.eval(
        kMatchingNode, {key("buckets")}, {w.dump(), prefix_},
        [this, done = std::move(done)](RedisReply r) { answerNode(std::move(r), done); },
        posterFor(loop));
}

void ClusterNode::afterWrites(EventLoop& loop, std::function<void()> done) {
    // One connection takes every command in order: its answer to a PING comes after the
    // answers to everything queued before it.
    redis_.command(
        {"PING"}, [done = std::move(done)](RedisReply) { done(); }, posterFor(loop));
}

void ClusterNode::roomNode(const std::string& id, EventLoop& loop, Where done) {
    redis_.eval(
        kLiveNodeOf, {key("room:" + id)}, {key("node:")},
        [this, done = std::move(done)](RedisReply r) { answerNode(std::move(r), done); },
        posterFor(loop));
}

void ClusterNode::sessionNode(const std::string& secret, EventLoop& loop, Where done) {
    if (keepsSnapshots())
        return sessionNodeAfterTakeover(secret, loop, std::move(done),
                                        std::chrono::steady_clock::now() + settings_.heartbeat_ttl +
                                            settings_.takeover_after + 2 * settings_.heartbeat +
                                            std::chrono::seconds(1));
    redis_.eval(
        kLiveNodeOf, {key("session:" + secret)}, {key("node:")},
        [this, done = std::move(done)](RedisReply r) { answerNode(std::move(r), done); },
        posterFor(loop));
}

void ClusterNode::send(const std::string& node, const Json& header, const std::string& payload) {
    std::string message = header.dump();
    message += '\n';
    message += payload;
    redis_.command({"PUBLISH", channel(node), std::move(message)}, {});
}

void ClusterNode::sendOnRelay(const RelayStreams::Key& key, const std::string& to, Json header,
                              const std::string& payload, bool last) {
    header["g"] = key.relay;
    streams_.send(key, to, last, [&](std::uint64_t n) {
        header["n"] = n;
        std::string message = header.dump();
        message += '\n';
        message += payload;
        return message;
    });
}

void ClusterNode::sendToEdge(const std::string& edge, std::uint64_t id, std::uint64_t relay,
                             const char* kind, const std::string& payload, int code) {
    Json header{{"k", kind}, {"c", id}};
    if (code) header["code"] = code;
    sendOnRelay({edge, relay, RelayStreams::Way::ToEdge}, edge, std::move(header), payload,
                kind[0] == 'q');
}

std::optional<std::uint64_t> ClusterNode::relayOf(std::uint64_t id, bool ending) {
    std::lock_guard lock(mutex_);
    auto it = relay_of_.find(id);
    if (it == relay_of_.end()) return std::nullopt;
    std::uint64_t relay = it->second;
    if (ending) {
        relay_of_.erase(it);
        relayed_out_.erase(id);
    }
    return relay;
}

void ClusterNode::toHome(const std::string& node, std::uint64_t id, Json header,
                         const std::string& payload, bool ending) {
    auto relay = relayOf(id, ending);
    if (!relay) return;  // the relay ended already
    header["f"] = settings_.node;
    header["c"] = id;
    sendOnRelay({settings_.node, *relay, RelayStreams::Way::ToHome}, node, std::move(header),
                payload, ending);
    if (ending) streams_.forgetIncoming({settings_.node, *relay, RelayStreams::Way::ToEdge});
}

void ClusterNode::relayOpen(const std::string& node, std::uint64_t id, std::size_t loop,
                            const Account* account, const std::string& secret,
                            const std::string& request) {
    {
        std::lock_guard lock(mutex_);
        relayed_out_[id] = {loop, node};
        relay_of_[id] = next_relay_++;
    }
    Json header{{"k", "open"}};
    if (account) {
        header["a"] = accountJson(*account);
        header["s"] = secret;
    }
    toHome(node, id, std::move(header), request, false);
}

void ClusterNode::relayFrame(const std::string& node, std::uint64_t id, bool binary,
                             const std::string& frame) {
    toHome(node, id, Json{{"k", binary ? "b" : "t"}}, frame, false);
}

void ClusterNode::relayTakeBack(const std::string& node, std::uint64_t id) {
    // The last this relay sends: the home answers with the session, and the relay ends.
    auto relay = relayOf(id, false);
    if (!relay) return;
    sendOnRelay({settings_.node, *relay, RelayStreams::Way::ToHome}, node,
                Json{{"k", "h"}, {"f", settings_.node}, {"c", id}}, {}, true);
}

void ClusterNode::relayClosed(const std::string& node, std::uint64_t id) {
    toHome(node, id, Json{{"k", "x"}}, {}, true);
}

void ClusterNode::forget(const std::string& edge, std::uint64_t id, std::uint64_t relay) {
    {
        std::lock_guard lock(mutex_);
        auto it = relayed_in_.find({edge, id});
        if (it != relayed_in_.end() && it->second->relay() == relay) relayed_in_.erase(it);
    }
    streams_.forgetIncoming({edge, relay, RelayStreams::Way::ToHome});
}

void ClusterNode::endBrokenRelays() {
    for (const auto& key : streams_.broken()) {
        if (key.edge == settings_.node) {
            // A client of this node: closed so that it recovers (and gets the state again).
            std::optional<std::pair<std::uint64_t, std::size_t>> client;
            {
                std::lock_guard lock(mutex_);
                for (const auto& [id, relay] : relay_of_)
                    if (relay == key.relay) {
                        if (auto out = relayed_out_.find(id); out != relayed_out_.end())
                            client.emplace(id, out->second.first);
                        break;
                    }
            }
            if (!client) continue;
            RoomServer& server = directory_.server(client->second);
            server.loop().post(
                [&server, id = client->first] { server.relayedOut(id, kRelayLost, {}); });
        } else {
            // A client of another node: dropped here (its seat waits for it to recover), and
            // its node told to close it the same way.
            std::shared_ptr<RelayConnection> connection;
            {
                std::lock_guard lock(mutex_);
                for (const auto& [from, c] : relayed_in_)
                    if (from.first == key.edge && c->relay() == key.relay) connection = c;
            }
            if (connection) connection->close(kRelayLost);
        }
    }
}

void ClusterNode::onMessage(const std::string& message) {
    auto newline = message.find('\n');
    if (newline == std::string::npos) return;
    Json header = Json::parse(message.substr(0, newline), nullptr, false);
    if (!header.is_object()) return;
    auto n = header.find("n");
    if (n == header.end() || !n->is_number_unsigned()) return dispatch(std::move(header), message);
    // A message of a relay's stream: handed on in the order it was sent.
    std::string kind = header.value("k", "");
    bool to_home = kind == "open" || kind == "t" || kind == "b" || kind == "x" || kind == "h";
    RelayStreams::Key key{to_home ? header.value("f", "") : settings_.node,
                          header.value("g", std::uint64_t(0)),
                          to_home ? RelayStreams::Way::ToHome : RelayStreams::Way::ToEdge};
    std::vector<std::string> after;
    if (!streams_.receive(key, n->get<std::uint64_t>(), kind == "x" || kind == "q", message, after))
        return;
    dispatch(std::move(header), message);
    for (const auto& m : after) {
        Json h = Json::parse(m.substr(0, m.find('\n')), nullptr, false);
        if (h.is_object()) dispatch(std::move(h), m);
    }
}

std::optional<std::size_t> ClusterNode::edgeLoop(std::uint64_t id, std::uint64_t relay,
                                                 bool ending) {
    std::size_t loop;
    {
        std::lock_guard lock(mutex_);
        auto it = relayed_out_.find(id);
        auto of = relay_of_.find(id);
        if (it == relayed_out_.end() || of == relay_of_.end() || of->second != relay)
            return std::nullopt;  // a relay that ended already
        loop = it->second.first;
        if (ending) {
            relayed_out_.erase(it);
            relay_of_.erase(of);
        }
    }
    if (ending) streams_.forgetIncoming({settings_.node, relay, RelayStreams::Way::ToEdge});
    return loop;
}

void ClusterNode::dispatch(Json header, const std::string& message) {
    std::string payload = message.substr(message.find('\n') + 1);
    std::string kind = header.value("k", "");
    std::uint64_t id = header.value("c", std::uint64_t(0));
    std::string from = header.value("f", "");
    std::uint64_t relay = header.value("g", std::uint64_t(0));

    if (kind == "open") {
        auto connection =
            std::make_shared<RelayConnection>(*this, from, id, relay, next_relay_id_++);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            relayed_in_[{from, id}] = connection;
        }
        std::optional<Account> account;
        if (auto a = header.find("a"); a != header.end() && a->is_object())
            account = accountFrom(*a);
        std::string secret = header.value("s", "");
        RoomServer& first = directory_.server(0);
        first.loop().post([&first, connection, account, secret, payload = std::move(payload)] {
            first.adoptRelayed(*connection, account ? &*account : nullptr, secret, payload);
            connection->drain(0);
        });
    } else if (kind == "t" || kind == "b" || kind == "x" || kind == "h") {
        std::shared_ptr<RelayConnection> connection;
        {
            std::lock_guard lock(mutex_);
            auto it = relayed_in_.find({from, id});
            if (it != relayed_in_.end() && it->second->relay() == relay) connection = it->second;
        }
        if (connection) connection->inbound(kind[0], std::move(payload));
    } else if (kind == "o" || kind == "p" || kind == "q") {
        auto loop = edgeLoop(id, relay, kind == "q");
        if (!loop) return;
        int code = kind == "o" ? -1 : kind == "p" ? -2 : header.value("code", 1000);
        RoomServer& server = directory_.server(*loop);
        server.loop().post([&server, id, code, payload = std::move(payload)]() mutable {
            server.relayedOut(id, code, std::move(payload));
        });
    } else if (kind == "m") {
        auto loop = edgeLoop(id, relay, true);
        if (!loop) return;
        std::optional<Account> account;
        if (auto a = header.find("a"); a != header.end() && a->is_object())
            account = accountFrom(*a);
        RoomServer& server = directory_.server(*loop);
        server.loop().post([&server, id, account, secret = header.value("s", "")] {
            server.relayedBack(id, account ? &*account : nullptr, secret);
        });
    } else if (kind == "replace") {
        std::string secret = header.value("s", "");
        if (auto loop = directory_.sessionLoop(secret)) {
            RoomServer& server = directory_.server(*loop);
            server.loop().post([&server, secret] { server.endReplaced(secret); });
        }
    }
}

void ClusterNode::roomClaimed(const std::string& id) {
    // A room taken over from a gone node is this node's already.
    redis_.eval(kClaimRoomCode, {key("room:" + id)}, {settings_.node}, [id](RedisReply r) {
        if (r.type == RedisReply::Type::Integer && r.integer == 0)
            std::cerr << "kelvora-room: room code " << id << " is taken on another node\n";
    });
}

void ClusterNode::roomErased(const std::string& id) {
    redis_.eval(kDeleteIfMine, {key("room:" + id)}, {settings_.node}, {});
}

void ClusterNode::tablesOpen(const std::string& bucket_key, const Properties& properties,
                             std::size_t open) {
    Json p = Json::object();
    for (const auto& [k, v] : properties) p[k] = v;
    redis_.eval(
        kTablesOpen,
        {key("buckets"), key("open:" + bucket_key), key("seats:" + bucket_key),
         key("home:" + bucket_key)},
        {bucket_key, p.dump(), settings_.node, std::to_string(open), std::to_string(nowMs())}, {});
}

void ClusterNode::sessionPlaced(const std::string& secret, const std::string& user) {
    redis_.eval(kPlaceSession, {key("session:" + secret), key("user:" + user)},
                {settings_.node, secret, prefix_}, [this](RedisReply r) {
                    if (r.type != RedisReply::Type::Array || r.elements.size() != 2) return;
                    const std::string& node = r.elements[0].text;
                    // A session on this node was replaced by ServerDirectory already.
                    if (node != settings_.node)
                        send(node, Json{{"k", "replace"}, {"s", r.elements[1].text}}, {});
                });
}

void ClusterNode::sessionErased(const std::string& secret, const std::string& user) {
    redis_.eval(kEraseSession, {key("session:" + secret), key("user:" + user)},
                {settings_.node, secret}, {});
}

}  // namespace kelvora::room
