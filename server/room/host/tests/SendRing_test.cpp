// The ring that sends many sockets' writes in one call: every result is there when submit()
// returns, whatever the socket's state, exactly as a non-blocking write would report it.
#include "host/SendRing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace kelvora::room {
namespace {

struct Pair {
    int ours = -1, theirs = -1;
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ours = fds[0], theirs = fds[1];
        ::fcntl(ours, F_SETFL, O_NONBLOCK);
        ::fcntl(theirs, F_SETFL, O_NONBLOCK);
    }
    ~Pair() {
        if (ours >= 0) ::close(ours);
        if (theirs >= 0) ::close(theirs);
    }
    std::string drain() const {
        std::string got;
        char buf[65536];
        for (long n; (n = ::read(theirs, buf, sizeof buf)) > 0;) got.append(buf, n);
        return got;
    }
    // Writes until the socket takes no more.
    void fill() const {
        std::string junk(65536, 'x');
        while (::send(ours, junk.data(), junk.size(), MSG_DONTWAIT) > 0) {
        }
    }
};

TEST(SendRingTest, ResultsOfEverySocketAreInWhenSubmitReturns) {
    SendRing ring(4);
    if (!ring.open()) GTEST_SKIP() << "io_uring is not available here";
    Pair fine[3], full, gone;
    full.fill();
    ::close(gone.theirs);
    gone.theirs = -1;
    // tag -> (socket, bytes, the result expected: size, or -errno)
    struct Case {
        int fd;
        std::string bytes;
        long expected;
    };
    std::vector<Case> cases = {
        {fine[0].ours, "first", 5},
        {full.ours, "no room", -EAGAIN},
        {fine[1].ours, std::string(3000, 'b'), 3000},
        {gone.ours, "nobody there", -EPIPE},
        {fine[2].ours, "after a submit", 14},  // the ring holds 4: the fifth goes next time
    };
    std::map<std::uint64_t, long> results;
    auto done = [&](std::uint64_t tag, long result) { results[tag] = result; };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (ring.full()) ring.submit(done);
        ring.add(cases[i].fd, cases[i].bytes.data(), cases[i].bytes.size(), i);
    }
    EXPECT_EQ(results.size(), 4u);  // the first four, answered by the first submit
    ring.submit(done);
    EXPECT_EQ(ring.calls(), 2u);
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(results[i], cases[i].expected) << "send " << i;
    EXPECT_EQ(fine[0].drain(), "first");
    EXPECT_EQ(fine[1].drain(), std::string(3000, 'b'));
    EXPECT_EQ(fine[2].drain(), "after a submit");
    EXPECT_TRUE(ring.open());
}

TEST(SendRingTest, ASocketWithSomeRoomTakesPartOfASend) {
    SendRing ring;
    if (!ring.open()) GTEST_SKIP() << "io_uring is not available here";
    Pair p;
    p.fill();
    std::string bytes(1 << 20, 'z');
    std::string got = p.drain();  // room for some, not a megabyte
    long result = 0;
    ring.add(p.ours, bytes.data(), bytes.size(), 7);
    ring.submit([&](std::uint64_t tag, long r) {
        EXPECT_EQ(tag, 7u);
        result = r;
    });
    EXPECT_GT(result, 0);
    EXPECT_LT(result, static_cast<long>(bytes.size()));
}

}  // namespace
}  // namespace kelvora::room
