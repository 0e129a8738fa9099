/*
 * Requests from many threads queue a token with a callback, and a single thread turns the queue
 * into batched lookups and hands each callback its result. Whatever arrives while one lookup runs
 * goes into the next, up to the batch limit. The mutex guards the queue and the stop flag, and is
 * released before the lookup and the callbacks run.
 */
#include "SessionBatcher.h"

#include <stdexcept>

namespace kelvora::api {

SessionBatcher::SessionBatcher(LookUpMany lookUp, size_t maxBatch)
    : lookUp_(std::move(lookUp)), maxBatch_(std::max<size_t>(1, maxBatch)) {
    thread_ = std::thread([this] { run(); });
}

SessionBatcher::~SessionBatcher() {
    stop();
}

void SessionBatcher::find(const std::string& token, Found found) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.emplace_back(token, std::move(found));
            wake_.notify_one();
            return;
        }
    }
    found(std::nullopt, std::make_exception_ptr(std::runtime_error("the server is stopping")));
}

void SessionBatcher::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SessionBatcher::run() {
    for (;;) {
        std::vector<std::pair<std::string, Found>> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Stopping alone does not end the loop; the queue must also be empty, so lookups
            // already queued still get their answer.
            if (queue_.empty()) return;
            while (!queue_.empty() && batch.size() < maxBatch_) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        std::vector<std::string> tokens;
        tokens.reserve(batch.size());
        for (const auto& [token, found] : batch) tokens.push_back(token);
        std::vector<std::optional<User>> users;
        std::exception_ptr error;
        try {
            users = lookUp_(tokens);
        } catch (...) {
            error = std::current_exception();
        }
        // A failed lookup leaves the list empty; resizing gives each callback an empty user beside
        // the error.
        users.resize(batch.size());
        for (size_t i = 0; i < batch.size(); ++i) batch[i].second(std::move(users[i]), error);
    }
}

}  // namespace kelvora::api
