#include "kelvora/common/RedisClient.h"

#include <hiredis/hiredis.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <future>
#include <stdexcept>

namespace kelvora::common {

namespace {

timeval toTimeval(std::chrono::milliseconds ms) {
    return timeval{static_cast<time_t>(ms.count() / 1000),
                   static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

RedisReply convert(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_STRING:
            out.type = RedisReply::Type::String;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.type = RedisReply::Type::Status;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.type = RedisReply::Type::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            out.elements.reserve(r->elements);
            for (std::size_t i = 0; i < r->elements; ++i)
                out.elements.push_back(convert(r->element[i]));
            break;
        default:
            out.type = RedisReply::Type::Nil;
    }
    return out;
}

void append(redisContext* c, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data());
}

// One reply of the pipeline; nullopt: the connection broke.
std::optional<RedisReply> readReply(redisContext* c) {
    void* raw = nullptr;
    if (redisGetReply(c, &raw) != REDIS_OK || !raw) return std::nullopt;
    RedisReply out = convert(static_cast<redisReply*>(raw));
    freeReplyObject(raw);
    return out;
}

redisContext* connectTo(const RedisAddress& address, const RedisTimings& timings) {
    redisContext* c =
        redisConnectWithTimeout(address.host.c_str(), address.port, toTimeval(timings.connect));
    if (!c) return nullptr;
    if (c->err) {
        redisFree(c);
        return nullptr;
    }
    redisSetTimeout(c, toTimeval(timings.command));
    redisEnableKeepAlive(c);
    if (address.db != 0) {
        append(c, {"SELECT", std::to_string(address.db)});
        auto reply = readReply(c);
        if (!reply || !reply->ok()) {
            redisFree(c);
            return nullptr;
        }
    }
    return c;
}

std::chrono::milliseconds nextPause(std::chrono::milliseconds now, const RedisTimings& t) {
    return now.count() == 0 ? t.first_retry : std::min(now * 2, t.longest_retry);
}

const char* kUnavailable = "redis unavailable";

}  // namespace

RedisAddress RedisAddress::parse(const std::string& url) {
    constexpr std::string_view scheme = "redis://";
    if (url.rfind(scheme, 0) != 0)
        throw std::invalid_argument("a Redis address starts with redis:// (" + url + ")");
    std::string rest = url.substr(scheme.size());
    RedisAddress out;
    if (rest.find('@') != std::string::npos)
        throw std::invalid_argument("a password in the Redis address is not supported (" + url +
                                    ")");
    auto number = [&](std::string_view text, int low, int high, const char* what) {
        int value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
            throw std::invalid_argument(std::string("bad ") + what + " in the Redis address (" +
                                        url + ")");
        return value;
    };
    if (auto slash = rest.find('/'); slash != std::string::npos) {
        std::string db = rest.substr(slash + 1);
        if (!db.empty()) out.db = number(db, 0, 1 << 20, "database number");
        rest.resize(slash);
    }
    if (auto colon = rest.rfind(':'); colon != std::string::npos) {
        out.port = number(std::string_view(rest).substr(colon + 1), 1, 65535, "port");
        rest.resize(colon);
    }
    if (!rest.empty()) out.host = rest;
    return out;
}

std::string RedisAddress::url() const {
    return "redis://" + host + ":" + std::to_string(port) + "/" + std::to_string(db);
}

RedisScript::RedisScript(std::string text) : source(std::move(text)) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(source.data(), source.size(), digest, &size, EVP_sha1(), nullptr);
    static const char* hex = "0123456789abcdef";
    for (unsigned i = 0; i < size; ++i) {
        sha1 += hex[digest[i] >> 4];
        sha1 += hex[digest[i] & 15];
    }
}

// ---- RedisClient

RedisClient::RedisClient(RedisAddress address, RedisTimings timings)
    : address_(std::move(address)), timings_(timings) {
    worker_ = std::thread([this] { run(); });
}

RedisClient::~RedisClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    if (context_) redisFree(context_);
}

bool RedisClient::connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

void RedisClient::command(std::vector<std::string> args, RedisDone done, RedisPoster post) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(args), {}, std::move(done), std::move(post)});
    }
    wake_.notify_one();
}

void RedisClient::eval(const RedisScript& script, std::vector<std::string> keys,
                       std::vector<std::string> args, RedisDone done, RedisPoster post) {
    std::vector<std::string> all{"EVALSHA", script.sha1, std::to_string(keys.size())};
    for (auto& k : keys) all.push_back(std::move(k));
    for (auto& a : args) all.push_back(std::move(a));
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(all), script.source, std::move(done), std::move(post)});
    }
    wake_.notify_one();
}

RedisReply RedisClient::call(std::vector<std::string> args) {
    std::promise<RedisReply> promise;
    auto future = promise.get_future();
    command(std::move(args), [&](RedisReply r) { promise.set_value(std::move(r)); });
    return future.get();
}

RedisReply RedisClient::callScript(const RedisScript& script, std::vector<std::string> keys,
                                   std::vector<std::string> args) {
    std::promise<RedisReply> promise;
    auto future = promise.get_future();
    eval(script, std::move(keys), std::move(args),
         [&](RedisReply r) { promise.set_value(std::move(r)); });
    return future.get();
}

void RedisClient::finish(Job& job, RedisReply reply) {
    if (!job.done) return;
    if (job.post)
        job.post([done = std::move(job.done), reply = std::move(reply)]() mutable {
            done(std::move(reply));
        });
    else
        job.done(std::move(reply));
}

bool RedisClient::ensureConnected(std::unique_lock<std::mutex>& lock) {
    if (context_) return true;
    if (std::chrono::steady_clock::now() < next_try_) return false;
    lock.unlock();
    redisContext* c = connectTo(address_, timings_);
    lock.lock();
    context_ = c;
    connected_ = c != nullptr;
    if (c) {
        retry_ = std::chrono::milliseconds(0);
    } else {
        retry_ = nextPause(retry_, timings_);
        next_try_ = std::chrono::steady_clock::now() + retry_;
    }
    return connected_;
}

void RedisClient::run() {
    std::unique_lock lock(mutex_);
    ensureConnected(lock);
    while (!stopping_) {
        if (queue_.empty()) {
            if (context_)
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            else
                wake_.wait_until(lock, next_try_, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
            if (queue_.empty()) {  // time to try the connection again
                ensureConnected(lock);
                continue;
            }
        }
        bool up = ensureConnected(lock);
        std::deque<Job> batch;
        batch.swap(queue_);
        lock.unlock();
        if (!up) {
            for (auto& job : batch) finish(job, RedisReply::error(kUnavailable));
            lock.lock();
            continue;
        }
        // A script new to this connection is loaded ahead of its first run, so scripts and
        // plain commands keep the order they were sent in.
        std::vector<bool> loads(batch.size(), false);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const Job& job = batch[i];
            if (!job.script_source.empty() && loaded_.insert(job.args[1]).second) {
                append(context_, {"SCRIPT", "LOAD", job.script_source});
                loads[i] = true;
            }
            append(context_, job.args);
        }
        bool broken = false;
        std::vector<std::optional<RedisReply>> replies(batch.size());
        for (std::size_t i = 0; i < batch.size() && !broken; ++i) {
            if (loads[i] && !readReply(context_)) broken = true;
            if (!broken) replies[i] = readReply(context_);
            broken = broken || !replies[i];
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            Job& job = batch[i];
            auto& reply = replies[i];
            if (reply && !reply->ok() && !job.script_source.empty() &&
                reply->text.rfind("NOSCRIPT", 0) == 0 && !broken) {
                // Someone flushed the scripts: load it again and run it once more.
                append(context_, {"SCRIPT", "LOAD", job.script_source});
                append(context_, job.args);
                reply = readReply(context_) ? readReply(context_) : std::nullopt;
                broken = !reply;
            }
        }
        // A broken connection is marked down before anyone hears of its failed commands, so a
        // caller that sees a failure never finds the client still claiming to be connected.
        lock.lock();
        if (broken) {
            redisFree(context_);
            context_ = nullptr;
            connected_ = false;
            loaded_.clear();
            retry_ = std::chrono::milliseconds(0);
            next_try_ = {};  // the first try again is at once
        }
        lock.unlock();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            auto& reply = replies[i];
            finish(batch[i], reply ? std::move(*reply) : RedisReply::error(kUnavailable));
        }
        lock.lock();
    }
}

// ---- RedisSubscriber

RedisSubscriber::RedisSubscriber(RedisAddress address, OnMessage on_message, RedisTimings timings)
    : address_(std::move(address)), on_message_(std::move(on_message)), timings_(timings) {
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) throw std::runtime_error("eventfd failed");
    worker_ = std::thread([this] { run(); });
}

RedisSubscriber::~RedisSubscriber() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp();
    worker_.join();
    close(wake_fd_);
}

void RedisSubscriber::wakeUp() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_fd_, &one, sizeof one);
}

void RedisSubscriber::subscribe(const std::string& channel) {
    {
        std::lock_guard lock(mutex_);
        if (wanted_.count(channel)) return;
        wanted_[channel] = false;
        pending_.emplace_back(true, channel);
    }
    wakeUp();
}

void RedisSubscriber::unsubscribe(const std::string& channel) {
    {
        std::lock_guard lock(mutex_);
        if (!wanted_.erase(channel)) return;
        pending_.emplace_back(false, channel);
    }
    wakeUp();
}

bool RedisSubscriber::ready() const {
    std::lock_guard lock(mutex_);
    for (const auto& [channel, confirmed] : wanted_)
        if (!confirmed) return false;
    return true;
}

bool RedisSubscriber::waitReady(std::chrono::milliseconds up_to) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, up_to, [&] {
        for (const auto& [channel, confirmed] : wanted_)
            if (!confirmed) return false;
        return true;
    });
}

void RedisSubscriber::run() {
    redisContext* c = nullptr;
    std::chrono::milliseconds pause{0};
    auto drop = [&] {
        if (c) redisFree(c);
        c = nullptr;
        std::lock_guard lock(mutex_);
        for (auto& [channel, confirmed] : wanted_) confirmed = false;
    };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        if (!c) {
            c = connectTo(address_, timings_);
            if (c) {
                pause = std::chrono::milliseconds(0);
                std::lock_guard lock(mutex_);
                pending_.clear();  // a new connection subscribes to everything wanted
                for (auto& [channel, confirmed] : wanted_) pending_.emplace_back(true, channel);
            } else {
                pause = nextPause(pause, timings_);
                pollfd wait{wake_fd_, POLLIN, 0};
                poll(&wait, 1, static_cast<int>(pause.count()));
                std::uint64_t n;
                [[maybe_unused]] auto r = read(wake_fd_, &n, sizeof n);
                continue;
            }
        }
        std::vector<std::pair<bool, std::string>> sends;
        {
            std::lock_guard lock(mutex_);
            sends.swap(pending_);
        }
        if (!sends.empty()) {
            for (const auto& [sub, channel] : sends)
                append(c, {sub ? "SUBSCRIBE" : "UNSUBSCRIBE", channel});
            int done = 0;
            while (!done)
                if (redisBufferWrite(c, &done) != REDIS_OK) break;
            if (!done) {
                drop();
                continue;
            }
        }
        pollfd fds[2] = {{c->fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) {
            drop();
            continue;
        }
        if (fds[1].revents) {
            std::uint64_t n;
            [[maybe_unused]] auto r = read(wake_fd_, &n, sizeof n);
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (redisBufferRead(c) != REDIS_OK) {
            drop();
            continue;
        }
        for (;;) {
            void* raw = nullptr;
            if (redisGetReplyFromReader(c, &raw) != REDIS_OK) {
                drop();
                break;
            }
            if (!raw) break;
            RedisReply reply = convert(static_cast<redisReply*>(raw));
            freeReplyObject(raw);
            if (reply.type != RedisReply::Type::Array || reply.elements.size() < 3) continue;
            const std::string& kind = reply.elements[0].text;
            const std::string& channel = reply.elements[1].text;
            if (kind == "message") {
                on_message_(channel, reply.elements[2].text);
            } else if (kind == "subscribe") {
                std::lock_guard lock(mutex_);
                if (auto it = wanted_.find(channel); it != wanted_.end()) it->second = true;
                changed_.notify_all();
            }
        }
    }
    if (c) redisFree(c);
}

}  // namespace kelvora::common
