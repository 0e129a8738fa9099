#include "host/SendRing.h"

#include <liburing.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace kelvora::room {

struct SendRing::Ring {
    io_uring ring{};
};

SendRing::SendRing(unsigned entries) : entries_(entries), entry_(new Entry[entries]) {
    auto ring = std::make_unique<Ring>();
    io_uring_params params{};
    // Completions are read on the submitting thread right after the call: no need for the
    // kernel to interrupt it to run them.
    params.flags = IORING_SETUP_COOP_TASKRUN;
    int rc = io_uring_queue_init_params(entries, &ring->ring, &params);
    if (rc == -EINVAL) {
        params = {};
        rc = io_uring_queue_init_params(entries, &ring->ring, &params);
    }
    if (rc < 0) {
        std::cerr << "kelvora-room: io_uring is not available (" << std::strerror(-rc)
                  << "): one write call per socket\n";
        return;
    }
    ring_ = std::move(ring);
}

SendRing::~SendRing() {
    if (ring_) io_uring_queue_exit(&ring_->ring);
}

void SendRing::add(int fd, const char* data, std::size_t size, std::uint64_t tag) {
    entry_[queued_++] = {fd, data, size, tag};
    io_uring_sqe* sqe = io_uring_get_sqe(&ring_->ring);
    // MSG_DONTWAIT: a socket that takes nothing now answers EAGAIN at once instead of the
    // kernel waiting on it, so every send is done when the call returns.
    io_uring_prep_send(sqe, fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    sqe->user_data = tag;
}

void SendRing::submit(const Done& done) {
    if (queued_ == 0) return;
    std::size_t count = queued_;
    queued_ = 0;
    std::size_t seen = 0;
    for (;;) {
        ++calls_;
        int rc = io_uring_submit_and_wait(&ring_->ring, static_cast<unsigned>(count - seen));
        // Nothing taken: the ring cannot be used.
        if (rc < 0 && rc != -EINTR && seen == 0) return writeEach(count, done, rc);
        unsigned head, got = 0;
        io_uring_cqe* cqe;
        io_uring_for_each_cqe(&ring_->ring, head, cqe) {
            done(cqe->user_data, cqe->res);
            ++got;
        }
        io_uring_cq_advance(&ring_->ring, got);
        seen += got;
        // Otherwise the rest is still with the kernel (a send it finished on a worker); it
        // comes soon, since none waits on its socket.
        if (seen >= count) return;
    }
}

void SendRing::writeEach(std::size_t count, const Done& done, int error) {
    std::cerr << "kelvora-room: io_uring failed (" << std::strerror(-error)
              << "): one write call per socket from now on\n";
    io_uring_queue_exit(&ring_->ring);
    ring_.reset();
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& e = entry_[i];
        ++calls_;
        long n = ::send(e.fd, e.data, e.size, MSG_DONTWAIT | MSG_NOSIGNAL);
        done(e.tag, n < 0 ? -errno : n);
    }
}

}  // namespace kelvora::room
