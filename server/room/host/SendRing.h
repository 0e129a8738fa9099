// SendRing: the socket writes of one loop turn handed to the kernel together, in one system
// call (io_uring), instead of one write call per socket. Each is a non-blocking send, so its
// result (bytes taken, or an error such as EAGAIN) is known when submit() returns, as a
// write's would be. Where io_uring cannot be had (an old kernel, a sandbox that forbids it)
// the ring is not open() and callers write themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvora::room {

class SendRing {
  public:
    // Result of one send: bytes taken, or a negative errno.
    using Done = std::function<void(std::uint64_t tag, long result)>;

    // Sets up a ring of `entries` sends; open() tells whether that worked.
    explicit SendRing(unsigned entries = 256);
    ~SendRing();
    SendRing(const SendRing&) = delete;
    SendRing& operator=(const SendRing&) = delete;

    bool open() const { return ring_ != nullptr; }
    bool full() const { return queued_ == entries_; }
    std::size_t queued() const { return queued_; }

    // Queues a send of `size` bytes at `data` (kept alive and unchanged until submit()
    // returns) on socket `fd`. Not when full().
    void add(int fd, const char* data, std::size_t size, std::uint64_t tag);
    // Sends everything queued and calls `done` for each. Should the ring fail, these sends
    // are written one by one and the ring closes (open() turns false). System calls made
    // for the sends so far are counted in calls().
    void submit(const Done& done);
    std::uint64_t calls() const { return calls_; }

  private:
    struct Ring;
    void writeEach(std::size_t count, const Done& done, int error);
    struct Entry {
        int fd;
        const char* data;
        std::size_t size;
        std::uint64_t tag;
    };
    std::unique_ptr<Ring> ring_;
    unsigned entries_;
    std::size_t queued_ = 0;
    std::uint64_t calls_ = 0;
    std::unique_ptr<Entry[]> entry_;  // what each queued send is, for a write of our own
};

}  // namespace kelvora::room
