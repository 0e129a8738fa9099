/*
 * Keeps a snapshot of the live nodes of both games and picks one per client from memory. A
 * background thread calls refreshNow, which reads Redis, renders each node's JSON tail in advance
 * and swaps in a whole new snapshot under mutex_. pick copies the shared pointer under the same
 * mutex and then works unlocked, since only the atomic counters of a published snapshot still
 * change. failingSince_ links the two sides: refreshNow sets it on the first failed read, and pick
 * uses it to judge how old the nodes may get.
 */
#include "RoomNodes.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>

#include "kelvora/common/JsonQuote.h"

namespace kelvora::api {

namespace {

// Every live record of one game in one round trip: name, fields, name, fields, ... A name whose
// record has expired (a node that stopped beating) is left out.
const common::RedisScript kReadNodes(R"(
local out = {}
for _, name in ipairs(redis.call('SMEMBERS', KEYS[1])) do
  local fields = redis.call('HGETALL', ARGV[1] .. name)
  if #fields > 0 then
    out[#out + 1] = name
    out[#out + 1] = fields
  end
end
return out
)");

// At most 18 digits fit int64_t, and the end check refuses trailing text such as "12a". A number
// out of range is still written to out: "70000" with a limit of 65535 returns false and leaves
// 70000 there.
bool wholeNumber(const std::string& text, int64_t& out, int64_t most) {
    if (text.empty() || text.size() > 18) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0 && out <= most;
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

RoomNodes::RoomNodes(Options options) : options_(std::move(options)), redis_(options_.redis) {}

RoomNodes::~RoomNodes() {
    stop();
}

// The first read runs on the calling thread, so nodes are ready on return if Redis answered; if
// not, the thread keeps trying.
void RoomNodes::start() {
    refreshNow();
    refresher_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (wake_.wait_for(lock, options_.refresh, [this] { return stopping_; })) break;
            // refreshNow locks mutex_ itself to publish, so holding it here would deadlock, and
            // pick would have to wait for Redis.
            lock.unlock();
            refreshNow();
            lock.lock();
        }
    });
}

void RoomNodes::stop() {
    {
        // Setting the flag under the mutex keeps the refresher from missing the wake-up between
        // its check and its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (refresher_.joinable()) refresher_.join();
}

std::optional<RoomNode> RoomNodes::parseRecord(const std::string& name,
                                               const std::vector<std::string>& fields) {
    RoomNode node;
    node.name = name;
    std::string tls = "0";
    bool havePort = false;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        const std::string& field = fields[i];
        const std::string& value = fields[i + 1];
        if (field == "host") {
            node.host = value;
        } else if (field == "port") {
            int64_t port = 0;
            if (!wholeNumber(value, port, 65535) || port == 0) return std::nullopt;
            // Printing the parsed number turns "0080" into "80" and leaves only digits, which
            // refreshNow puts into the JSON without escaping.
            node.port = std::to_string(port);
            havePort = true;
        } else if (field == "tls") {
            tls = value;
        } else if (field == "sessions") {
            // A bad count does not cost the node its place; the reset is needed because
            // wholeNumber may have stored the rejected value.
            if (!wholeNumber(value, node.sessions, std::numeric_limits<int32_t>::max()))
                node.sessions = 0;
        }
    }
    if (node.host.empty() || node.host.size() > 255 || !printable(node.host) || !havePort)
        return std::nullopt;
    if (tls != "0" && tls != "1") return std::nullopt;
    node.tls = tls == "1";
    return node;
}

bool RoomNodes::refreshNow() {
    // Both games must be read before anything is published, so a failure on the second also
    // discards the first.
    auto fresh = std::make_shared<Snapshot>();
    for (const char* game : kGames) {
        const std::string prefix = std::string("kelvora:") + game + ":";
        common::RedisReply reply =
            redis_.callScript(kReadNodes, {prefix + "nodes"}, {prefix + "node:"});
        if (!reply.ok() || reply.type != common::RedisReply::Type::Array) {
            int64_t none = 0;
            // Only the first failure in a row swaps the 0 for a time and logs. The time is at
            // least 1 because 0 means no failure.
            if (failingSince_.compare_exchange_strong(none, std::max<int64_t>(1, nowMs())))
                std::clog << "room nodes: reading Redis failed (" << reply.text
                          << "), handing out the last nodes read, then the configured servers"
                          << std::endl;
            return false;
        }
        // SMEMBERS returns names in no fixed order; the map sorts them.
        std::map<std::string, RoomNode> nodes;
        const auto& items = reply.elements;
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            std::vector<std::string> fields;
            for (const auto& f : items[i + 1].elements) fields.push_back(f.text);
            if (auto node = parseRecord(items[i].text, fields)) nodes[node->name] = *node;
        }
        Game& g = fresh->games[game];
        for (const auto& [name, node] : nodes) {
            auto entry = std::make_unique<Entry>();
            entry->fields = R"(,"ipaddress":)";
            common::appendJsonString(entry->fields, node.host);
            entry->fields +=
                R"(,"port":")" + node.port + R"(","tls":")" + (node.tls ? "1" : "0") + "\"}";
            entry->sessions = node.sessions;
            g.nodes.push_back(std::move(entry));
        }
    }
    if (failingSince_.exchange(0) != 0) std::clog << "room nodes: Redis answers again" << std::endl;
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(fresh);
    return true;
}

std::shared_ptr<RoomNodes::Snapshot> RoomNodes::current() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

std::string RoomNodes::pick(const std::string& game, const std::string& keyJson) {
    auto snapshot = current();
    if (!snapshot) return "";
    const int64_t since = failingSince_.load();
    // With the default 30000, a failure first seen at 5000 still allows picks at 35000 but not at
    // 35001.
    if (since != 0 && nowMs() - since > options_.keepLast.count()) return "";
    auto found = snapshot->games.find(game);
    if (found == snapshot->games.end() || found->second.nodes.empty()) return "";
    Game& g = found->second;
    const size_t n = g.nodes.size();
    const size_t first = static_cast<size_t>(g.turn.fetch_add(1, std::memory_order_relaxed) % n);
    Entry* best = nullptr;
    int64_t bestLoad = 0;
    for (size_t k = 0; k < n; ++k) {
        Entry* e = g.nodes[(first + k) % n].get();
        int64_t load = e->sessions + e->sent.load(std::memory_order_relaxed);
        // The strict comparison keeps the first of equal loads, and the start moves on with each
        // call. With loads 4, 2, 2, a start at index 1 picks index 1 and a start at index 2 picks
        // index 2.
        if (!best || load < bestLoad) {
            best = e;
            bestLoad = load;
        }
    }
    best->sent.fetch_add(1, std::memory_order_relaxed);
    std::string out = R"({"key":)";
    out += keyJson;
    out += best->fields;
    return out;
}

}  // namespace kelvora::api
