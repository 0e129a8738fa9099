// Session lookups of many requests in one query: on PostgreSQL every lookup is a round trip
// to the database, so requests that arrive together share one.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Services.h"

namespace kelvora::api {

// Collects lookups on one thread; each batch is whatever queued while the previous one ran.
class SessionBatcher {
  public:
    // `error` is set when storage failed; the request is then answered "ERROR".
    using Found = std::function<void(std::optional<User> user, std::exception_ptr error)>;
    // Looks up all of `tokens` at once; the result holds a user (or nothing) per token.
    using LookUpMany =
        std::function<std::vector<std::optional<User>>(const std::vector<std::string>& tokens)>;

    SessionBatcher(LookUpMany lookUp, size_t maxBatch);
    ~SessionBatcher();
    SessionBatcher(const SessionBatcher&) = delete;
    SessionBatcher& operator=(const SessionBatcher&) = delete;

    // `found` runs on the batcher's thread; it should hand its work back quickly.
    void find(const std::string& token, Found found);
    // Answers what was queued, then ends the thread.
    void stop();

  private:
    void run();

    LookUpMany lookUp_;
    size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, Found>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kelvora::api
