/*
 * Numbers, queues and reorders the messages of relayed streams. Outgoing messages wait in an
 * Outbox until their delivery answer removes them; a failed one holds the stream, so later ones
 * queue until resend() publishes them. Incoming messages pass through an Inbox that admits one
 * number at a time and parks those ahead of it. broken() expects to be called repeatedly, as it
 * alone applies the time and depth limits and clears out ended inboxes. One mutex guards both
 * maps.
 */
#include "cluster/RelayStreams.h"

namespace kelvora::room {

RelayStreams::RelayStreams(Publish publish, std::chrono::milliseconds hold, std::size_t depth)
    : publish_(std::move(publish)), hold_(hold), depth_(depth) {}

// The callback carries the key and number instead of a reference, since the deque or the whole
// outbox may have changed by then. It locks mutex_, already held here, so publish_ must not call
// it before returning.
void RelayStreams::publish(const Key& key, Outbox& box, Pending& p) {
    p.out = true;
    publish_(box.to, p.message,
             [this, key, n = p.n](bool delivered) { answered(key, n, delivered); });
}

void RelayStreams::send(const Key& key, const std::string& to, bool last,
                        const std::function<std::string(std::uint64_t n)>& stamp) {
    std::lock_guard lock(mutex_);
    Outbox& box = out_[key];
    box.to = to;
    box.ended = box.ended || last;
    std::uint64_t n = box.next++;
    box.pending.push_back(Pending{n, stamp(n), false});
    if (!box.held) publish(key, box, box.pending.back());
}

void RelayStreams::answered(const Key& key, std::uint64_t n, bool delivered) {
    std::lock_guard lock(mutex_);
    auto it = out_.find(key);
    if (it == out_.end()) return;
    Outbox& box = it->second;
    for (auto p = box.pending.begin(); p != box.pending.end(); ++p) {
        if (p->n != n) continue;
        if (delivered) {
            box.pending.erase(p);
        } else {
            // Kept for the next try; what follows it waits too.
            p->out = false;
            // Only the failure that starts the hold sets the time; further failures don't extend
            // it.
            if (!box.held) box.since = Clock::now();
            box.held = true;
        }
        break;
    }
    if (box.ended && box.pending.empty()) out_.erase(it);
}

void RelayStreams::resend() {
    std::lock_guard lock(mutex_);
    for (auto& [key, box] : out_) {
        if (!box.held) continue;
        box.held = false;
        // Messages still awaiting an answer are skipped, or they would go out twice.
        for (auto& p : box.pending)
            if (!p.out) publish(key, box, p);
    }
}

bool RelayStreams::receive(const Key& key, std::uint64_t n, bool last, const std::string& message,
                           std::vector<std::string>& after) {
    std::lock_guard lock(mutex_);
    Inbox& in = in_[key];
    if (in.ended || n < in.expected) return false;  // had it already
    if (last && n > in.expected) {
        // The relay ends: what is missing before it no longer matters.
        in.early.clear();
        // With 3 expected and a last message numbered 7, it is treated as 3 and handled at once.
        n = in.expected;
    }
    if (n > in.expected) {
        if (in.early.empty()) in.since = Clock::now();
        in.early.emplace(n, message);
        return false;
    }
    ++in.expected;
    // With 3 expected and 4 and 5 parked, the arrival of 3 moves both into `after` and leaves 6
    // expected.
    for (auto it = in.early.begin(); it != in.early.end() && it->first == in.expected;
         it = in.early.erase(it)) {
        after.push_back(std::move(it->second));
        ++in.expected;
    }
    // Another gap remains, and its wait is timed afresh.
    if (!in.early.empty()) in.since = Clock::now();
    if (last) {
        in.ended = true;
        in.since = Clock::now();
    }
    return true;
}

void RelayStreams::forgetIncoming(const Key& key) {
    std::lock_guard lock(mutex_);
    // Creates the inbox if none exists, so that a message arriving later is still refused.
    Inbox& in = in_[key];
    in.ended = true;
    in.early.clear();
    in.since = Clock::now();
    // The relay is over at this end: what goes the other way ends once delivered.
    Key back{key.edge, key.relay, key.way == Way::ToHome ? Way::ToEdge : Way::ToHome};
    if (auto it = out_.find(back); it != out_.end()) {
        it->second.ended = true;
        if (it->second.pending.empty()) out_.erase(it);
    }
}

std::vector<RelayStreams::Key> RelayStreams::broken() {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    std::vector<Key> out;
    for (auto it = out_.begin(); it != out_.end();) {
        Outbox& box = it->second;
        bool stale = (box.held && now - box.since > hold_) || box.pending.size() > depth_;
        if (!stale) {
            ++it;
            continue;
        }
        if (box.ended) {
            // Its last message could not be sent either: nothing more can be done for it.
            it = out_.erase(it);
            continue;
        }
        out.push_back(it->first);
        // The outbox itself stays, so its numbering carries on and late answers find nothing to
        // change.
        box.pending.clear();
        box.held = false;
        ++it;
    }
    for (auto it = in_.begin(); it != in_.end();) {
        Inbox& in = it->second;
        if (in.ended && now - in.since > hold_) {
            it = in_.erase(it);
        } else if (!in.ended && !in.early.empty() && now - in.since > hold_) {
            out.push_back(it->first);
            in.ended = true;
            in.early.clear();
            in.since = now;
            ++it;
        } else {
            ++it;
        }
    }
    return out;
}

}  // namespace kelvora::room
