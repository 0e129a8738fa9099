// RedisClient: a server's connection to Redis, on hiredis. Commands go to a worker
// thread of their own (pipelined: whatever queued up while one batch was out goes in the next),
// so an event loop never waits on the network; each reply is handed back through the caller's
// poster (an event loop's post()). A lost connection is re-made with a growing pause; commands
// sent while Redis is away fail at once with an error reply, never wait for its return.
//
// RedisSubscriber: pub/sub on a connection of its own (a subscribed connection takes no other
// command). Channels subscribed stay subscribed across reconnects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct redisContext;

namespace kelvora::common {

// redis://[[user]:password@]host:port[/db]; host defaults to 127.0.0.1, port to 6379, db to
// 0. User and password may be %-encoded. Every connection sends AUTH (when there is a password)
// and SELECT (when the db is not 0) before anything else.
struct RedisAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
    int db = 0;
    std::string user;      // empty: Redis's default user
    std::string password;  // empty: no AUTH
    // Throws std::invalid_argument naming what is wrong (never the password).
    static RedisAddress parse(const std::string& url);
    // As parse(url), with a non-empty `password` in place of the address's own; throws when
    // the address names a user and neither gives a password. What the servers use.
    static RedisAddress parse(const std::string& url, const std::string& password);
    // The address with the password shown as "***": for logs and messages.
    std::string url() const;
    // `url` with whatever stands before its '@' masked, for a text that may not parse.
    static std::string masked(const std::string& url);
};

// The Redis password a server runs with: the environment's KELVORA_REDIS_PASSWORD when set
// (for operators who keep secrets out of files), else `configured` (its settings file's).
std::string redisPasswordFromEnvironment(const std::string& configured);

struct RedisReply {
    enum class Type { Nil, Integer, String, Status, Error, Array };
    Type type = Type::Nil;
    std::string text;  // String, Status, Error
    long long integer = 0;
    std::vector<RedisReply> elements;

    bool ok() const { return type != Type::Error; }
    bool nil() const { return type == Type::Nil; }
    static RedisReply error(std::string why) { return {Type::Error, std::move(why), 0, {}}; }
};

// A Lua script run by its SHA-1 (EVALSHA); loaded into Redis the first time it is missing.
struct RedisScript {
    explicit RedisScript(std::string source);
    std::string source;
    std::string sha1;  // lower-case hex
};

// Runs a function on the caller's thread (an event loop's post()); empty: on the worker.
using RedisPoster = std::function<void(std::function<void()>)>;
using RedisDone = std::function<void(RedisReply)>;

struct RedisTimings {
    std::chrono::milliseconds connect{1000};
    std::chrono::milliseconds command{2000};
    std::chrono::milliseconds first_retry{100};
    std::chrono::milliseconds longest_retry{5000};
};

class RedisClient {
  public:
    explicit RedisClient(RedisAddress address, RedisTimings timings = {});
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    const RedisAddress& address() const { return address_; }
    bool connected() const;
    // Why the last try to connect failed ("" after a good one), e.g. a refused password.
    std::string lastError() const;

    void command(std::vector<std::string> args, RedisDone done, RedisPoster post = {});
    void eval(const RedisScript& script, std::vector<std::string> keys,
              std::vector<std::string> args, RedisDone done, RedisPoster post = {});
    // Blocks the calling thread for the reply: start-up and tests only, never on a loop.
    RedisReply call(std::vector<std::string> args);
    RedisReply callScript(const RedisScript& script, std::vector<std::string> keys,
                          std::vector<std::string> args);

  private:
    struct Job {
        std::vector<std::string> args;
        std::string script_source;  // set for EVALSHA: loaded and retried on NOSCRIPT
        RedisDone done;
        RedisPoster post;
    };
    void run();
    bool ensureConnected(std::unique_lock<std::mutex>& lock);
    void finish(Job& job, RedisReply reply);

    RedisAddress address_;
    RedisTimings timings_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    bool connected_ = false;
    std::string last_error_;
    redisContext* context_ = nullptr;  // worker thread only
    std::set<std::string> loaded_;     // scripts loaded on this connection (worker only)
    std::chrono::milliseconds retry_{0};
    std::chrono::steady_clock::time_point next_try_{};
    std::thread worker_;
};

class RedisSubscriber {
  public:
    using OnMessage = std::function<void(const std::string& channel, const std::string& payload)>;
    // `on_message` runs on the subscriber's own thread: hand the work on to a loop from there.
    RedisSubscriber(RedisAddress address, OnMessage on_message, RedisTimings timings = {});
    ~RedisSubscriber();
    RedisSubscriber(const RedisSubscriber&) = delete;
    RedisSubscriber& operator=(const RedisSubscriber&) = delete;

    void subscribe(const std::string& channel);
    void unsubscribe(const std::string& channel);
    // True once every channel asked for is confirmed subscribed on the live connection.
    bool ready() const;
    // Blocks until ready() or the time is up (start-up and tests).
    bool waitReady(std::chrono::milliseconds up_to) const;
    // Why the last try to connect failed ("" after a good one).
    std::string lastError() const;

  private:
    void run();
    void wakeUp();

    RedisAddress address_;
    OnMessage on_message_;
    RedisTimings timings_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, bool> wanted_;                 // channel -> confirmed on this connection
    std::vector<std::pair<bool, std::string>> pending_;  // (subscribe, channel) not yet sent
    std::string last_error_;
    bool stopping_ = false;
    int wake_fd_ = -1;
    std::thread worker_;
};

}  // namespace kelvora::common
