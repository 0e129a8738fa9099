// RelayStreams: what keeps a relayed client's frames whole while Redis is away. Each relay has
// two streams, edge to home and home to edge; every message on one carries its number. A
// message stays in the sender's outbox until Redis says a subscriber took it; one that failed
// (Redis away, or the other node not subscribed at that moment) holds the stream, and the
// held messages go out again, in order, once Redis answers. The receiver hands messages on in
// their numbers' order, drops one it has had already and keeps one that came early until the
// gap fills. A stream held too long or too deep is broken: the relay ends, and the client is
// closed so that it recovers its session (it then gets its room's state again).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace kelvora::room {

class RelayStreams {
  public:
    using Clock = std::chrono::steady_clock;
    // A stream: the edge node's name, the relay's number there, and its direction.
    enum class Way : char { ToHome = 'E', ToEdge = 'H' };
    struct Key {
        std::string edge;
        std::uint64_t relay = 0;
        Way way = Way::ToHome;
        auto tie() const { return std::tie(edge, relay, way); }
        bool operator<(const Key& o) const { return tie() < o.tie(); }
    };
    // Publishes `message` to node `to`; `done(true)` once a subscriber took it.
    using Publish =
        std::function<void(const std::string& to, std::string message, std::function<void(bool)>)>;

    RelayStreams(Publish publish, std::chrono::milliseconds hold, std::size_t depth);

    // Sends on the stream to node `to`: `stamp(n)` makes the message carrying number n.
    // `last`: the stream ends with it (it is forgotten once delivered).
    void send(const Key& key, const std::string& to, bool last,
              const std::function<std::string(std::uint64_t n)>& stamp);
    // A message numbered `n` came in. True: handle it now, then what `after` brings (messages
    // that came early and follow it); false: nothing yet (a copy had already, or it came early
    // and is kept). `last`: a message that ends the relay, handled even across a gap, since
    // nothing after it matters.
    bool receive(const Key& key, std::uint64_t n, bool last, const std::string& message,
                 std::vector<std::string>& after);
    // The relay ended at this end: drops its incoming stream `key`, and forgets the outgoing
    // one once what it holds is delivered.
    void forgetIncoming(const Key& key);
    // Sends the held messages again (Redis answers).
    void resend();
    // The streams held or gapped longer than the hold, or deeper than the depth; they are
    // reset, and their relays must end.
    std::vector<Key> broken();

  private:
    struct Pending {
        std::uint64_t n = 0;
        std::string message;
        bool out = false;  // on its way (no answer yet)
    };
    struct Outbox {
        std::string to;
        std::uint64_t next = 1;
        std::deque<Pending> pending;
        bool held = false;
        bool ended = false;
        Clock::time_point since{};
    };
    struct Inbox {
        std::uint64_t expected = 1;
        std::map<std::uint64_t, std::string> early;
        bool ended = false;  // kept a while, so a late copy of a message opens nothing again
        Clock::time_point since{};
    };
    void publish(const Key& key, Outbox& box, Pending& p);  // expects mutex_ held
    void answered(const Key& key, std::uint64_t n, bool delivered);

    Publish publish_;
    std::chrono::milliseconds hold_;
    std::size_t depth_;
    std::mutex mutex_;
    std::map<Key, Outbox> out_;
    std::map<Key, Inbox> in_;
};

}  // namespace kelvora::room
