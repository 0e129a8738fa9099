/*
 * Maps rooms, public tables and sessions to event loops and keeps the per-user limits, all behind
 * one non-recursive mutex. Callers report changes and get loop numbers back; moving work to that
 * loop is left to them. Where a mirror is set, it is told of a change while the lock is still
 * held, so it hears the news in the order it happened. For the same reason neither the mirror nor
 * a publish function may call back into the directory from within such a call.
 */
#include "core/ServerDirectory.h"

#include <algorithm>
#include <utility>

namespace kelvora::room {

// At least one slot even for zero loops, because the turn-taking below divides by servers_.size().
ServerDirectory::ServerDirectory(std::size_t loops) : servers_(std::max<std::size_t>(1, loops)) {}

bool ServerDirectory::claimRoom(const std::string& id, std::size_t loop) {
    std::lock_guard lock(mutex_);
    // emplace leaves an existing entry alone, so a second claim of an id returns false and the
    // first loop keeps the room.
    bool fresh = rooms_.emplace(id, loop).second;
    if (fresh && mirror_) mirror_->roomClaimed(id);
    return fresh;
}

std::optional<std::size_t> ServerDirectory::roomLoop(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(id);
    if (it == rooms_.end()) return std::nullopt;
    return it->second;
}

void ServerDirectory::eraseRoom(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (rooms_.erase(id) && mirror_) mirror_->roomErased(id);
}

std::uint64_t ServerDirectory::nextRoomSeq() {
    std::lock_guard lock(mutex_);
    return next_seq_++;
}

std::size_t ServerDirectory::nextRoomLoop() {
    std::lock_guard lock(mutex_);
    // Returns the old value and stores the next: with 3 loops the calls give 0, 1, 2, 0.
    // homeLoop() advances the same counter.
    return std::exchange(next_room_loop_, (next_room_loop_ + 1) % servers_.size());
}

std::size_t ServerDirectory::homeLoop(const std::string& bucket_key) {
    std::lock_guard lock(mutex_);
    // A known property set keeps its loop and leaves the counter alone; a new one takes the
    // counter's loop and moves the turn on.
    auto [it, fresh] = table_home_.try_emplace(bucket_key, next_room_loop_);
    if (fresh) next_room_loop_ = (next_room_loop_ + 1) % servers_.size();
    return it->second;
}

// A report replaces the loop's earlier one. The mirror gets the sum over this process's loops, not
// the count of the reporting loop.
void ServerDirectory::openTables(const std::string& bucket_key, const Properties& properties,
                                 std::size_t loop, std::size_t open, std::uint64_t oldest_seq) {
    std::lock_guard lock(mutex_);
    if (open == 0) {
        // Its tables here are full: the next one may be made on another loop.
        if (auto home = table_home_.find(bucket_key);
            home != table_home_.end() && home->second == loop)
            table_home_.erase(home);
        auto it = tables_.find(bucket_key);
        if (it == tables_.end()) return;
        it->second.by_loop.erase(loop);
        // With 2 tables on loop 0 and 3 on loop 1, loop 0 reporting none leaves 3. A sum of 0 is
        // sent as well, before the entry goes.
        std::size_t left = 0;
        for (const auto& [l, count] : it->second.by_loop) left += count.first;
        if (mirror_) mirror_->tablesOpen(bucket_key, properties, left);
        if (it->second.by_loop.empty()) tables_.erase(it);
        return;
    }
    Tables& tables = tables_[bucket_key];
    if (tables.by_loop.empty()) tables.properties = properties;
    tables.by_loop[loop] = {open, oldest_seq};
    if (mirror_) {
        std::size_t all = 0;
        for (const auto& [l, count] : tables.by_loop) all += count.first;
        mirror_->tablesOpen(bucket_key, properties, all);
    }
}

// Creation order is compared across all matching property sets, so the lowest number wins
// whichever set it is in. An empty `wanted` matches every set, since all_of is true of an empty
// range.
std::optional<std::size_t> ServerDirectory::matchingLoop(const Properties& wanted) const {
    std::lock_guard lock(mutex_);
    std::optional<std::size_t> best;
    std::uint64_t best_seq = 0;
    for (const auto& [key, tables] : tables_) {
        bool matches = std::all_of(wanted.begin(), wanted.end(), [&](const auto& kv) {
            auto it = tables.properties.find(kv.first);
            return it != tables.properties.end() && it->second == kv.second;
        });
        if (!matches) continue;
        for (const auto& [loop, open] : tables.by_loop) {
            if (!best || open.second < best_seq) {
                best = loop;
                best_seq = open.second;
            }
        }
    }
    return best;
}

std::optional<std::pair<std::string, std::size_t>> ServerDirectory::placeSession(
    const std::string& secret, const std::string& user, std::size_t loop) {
    std::lock_guard lock(mutex_);
    sessions_[secret] = loop;
    if (mirror_) {
        mirror_->sessionPlaced(secret, user);
        // The user may come from another node: what they did there counts here from the start.
        for (Limit which : {Limit::Creates, Limit::FailedJoins})
            mirror_->sharedLimit(limitName(which), user, false, learnShared(user, which));
    }
    auto [it, fresh] = session_of_user_.try_emplace(user, secret);
    if (fresh) return std::nullopt;
    // From here the user's entry names the new secret. The old session also leaves sessions_, so a
    // sessionArrived() for it while it moves between loops returns false.
    std::string previous = std::exchange(it->second, secret);
    auto where = sessions_.find(previous);
    if (where == sessions_.end()) return std::nullopt;
    std::pair<std::string, std::size_t> out{previous, where->second};
    sessions_.erase(where);
    return out;
}

bool ServerDirectory::sessionArrived(const std::string& secret, std::size_t loop) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(secret);
    if (it == sessions_.end()) return false;
    it->second = loop;
    return true;
}

std::optional<std::size_t> ServerDirectory::sessionLoop(const std::string& secret) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(secret);
    if (it == sessions_.end()) return std::nullopt;
    return it->second;
}

std::size_t ServerDirectory::sessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

void ServerDirectory::eraseSession(const std::string& secret, const std::string& user) {
    std::lock_guard lock(mutex_);
    if (sessions_.erase(secret) && mirror_) mirror_->sessionErased(secret, user);
    // Removed only if it still names this secret: a replaced session that ends late must not take
    // its successor's entry with it.
    if (auto it = session_of_user_.find(user); it != session_of_user_.end() && it->second == secret)
        session_of_user_.erase(it);
}

void ServerDirectory::republish(const std::function<void(const Holdings&)>& publish) const {
    std::lock_guard lock(mutex_);
    Holdings held;
    for (const auto& [id, loop] : rooms_) held.rooms.push_back(id);
    for (const auto& [key, tables] : tables_) {
        std::size_t open = 0;
        for (const auto& [loop, count] : tables.by_loop) open += count.first;
        if (open) held.tables.emplace_back(key, tables.properties, open);
    }
    // Walked by user, as sessions_ does not know whose a secret is; an entry whose session is gone
    // is left out.
    for (const auto& [user, secret] : session_of_user_)
        if (sessions_.count(secret)) held.sessions.emplace_back(secret, user);
    publish(held);
}

void ServerDirectory::Window::roll(Clock::time_point now) {
    // A fixed window, not a sliding one: it restarts at the first use a minute or more after its
    // start. The shared count has its own end and is not touched.
    if (now - start >= std::chrono::minutes(1)) {
        start = now;
        count = 0;
    }
}

long long ServerDirectory::Window::seen(Clock::time_point now) const {
    // The larger, not the sum, because the shared count covers this node too: own 4 and shared 9
    // give 9 until shared_until, then 4.
    return now < shared_until ? std::max<long long>(count, shared) : count;
}

const char* ServerDirectory::limitName(Limit which) {
    return which == Limit::Creates ? "creates" : "failed_joins";
}

DirectoryMirror::LimitSeen ServerDirectory::learnShared(const std::string& user, Limit which) {
    // The answer takes the lock itself, while sharedLimit() is called with it held, so answering
    // inside that call would deadlock. The user is looked up afresh because pruning may have
    // dropped the entry meanwhile.
    return [this, user, which](long long count, std::chrono::milliseconds left) {
        std::lock_guard lock(mutex_);
        Window& w = limitsFor(user).windows[static_cast<int>(which)];
        w.shared = count;
        w.shared_until = Clock::now() + left;
    };
}

ServerDirectory::UserLimits& ServerDirectory::limitsFor(const std::string& user) {
    // Pruning comes before the lookup, so it cannot remove the entry returned. If 3000 of 4096
    // users stay, the next pruning waits for 6000, which keeps full scans rare as the map grows.
    if (limits_.size() >= prune_limits_at_) {
        auto now = Clock::now();
        std::erase_if(limits_, [&](const auto& entry) {
            return std::all_of(std::begin(entry.second.windows), std::end(entry.second.windows),
                               [&](const Window& w) {
                                   return now - w.start >= std::chrono::minutes(1) &&
                                          now >= w.shared_until;
                               });
        });
        prune_limits_at_ = std::max<std::size_t>(4096, 2 * limits_.size());
    }
    return limits_[user];
}

// Only asks: a limit of 10 is reached once 10 are counted, and adding one is left to count().
bool ServerDirectory::limitReached(const std::string& user, Limit which, int limit) {
    std::lock_guard lock(mutex_);
    Window& w = limitsFor(user).windows[static_cast<int>(which)];
    auto now = Clock::now();
    w.roll(now);
    return w.seen(now) >= limit;
}

void ServerDirectory::count(const std::string& user, Limit which) {
    std::lock_guard lock(mutex_);
    Window& w = limitsFor(user).windows[static_cast<int>(which)];
    w.roll(Clock::now());
    // The own count rises at once, so the limit holds on this node before any shared answer comes.
    ++w.count;
    if (mirror_) mirror_->sharedLimit(limitName(which), user, true, learnShared(user, which));
}

}  // namespace kelvora::room
