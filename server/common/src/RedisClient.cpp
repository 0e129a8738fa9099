/*
 * Talks to Redis through hiredis on background threads. RedisClient queues commands, and its
 * worker takes the whole queue at once, pipelines it over one connection and passes the replies to
 * the callbacks. RedisSubscriber has a worker and connection of its own, which follow the channels
 * in wanted_ and are woken through an eventfd. Both connect with connectTo() and space failed
 * tries with nextPause(). The redisContext belongs to the worker, while mutex_ guards the state
 * that other threads share with it.
 */
#include "kelvora/common/RedisClient.h"

#include <hiredis/hiredis.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <future>
#include <iostream>
#include <stdexcept>

namespace kelvora::common {

namespace {

// 1500 ms becomes 1 second and 500000 microseconds.
timeval toTimeval(std::chrono::milliseconds ms) {
    return timeval{static_cast<time_t>(ms.count() / 1000),
                   static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

// Makes a deep copy, arrays by recursion, so the result outlives freeReplyObject(). Text is taken
// by length, which keeps zero bytes inside a value.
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
        // Nil replies land here, and so does a reply type without a case above.
        default:
            out.type = RedisReply::Type::Nil;
    }
    return out;
}

// Puts the command in the context's output buffer; the next redisGetReply() or redisBufferWrite()
// sends it. Where replies are read with readReply(), there must be one read per append, in the
// same order, or later replies go to the wrong command. Lengths travel with the pointers, so
// arguments may hold zero bytes.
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

// A connection ready for commands: authenticated and on its database. nullptr when it could
// not be made; `why` then says why (Redis's own error text, which never repeats a password).
redisContext* connectTo(const RedisAddress& address, const RedisTimings& timings,
                        std::string& why) {
    redisContext* c =
        redisConnectWithTimeout(address.host.c_str(), address.port, toTimeval(timings.connect));
    if (!c) {
        why = "cannot connect to Redis at " + address.url();
        return nullptr;
    }
    if (c->err) {
        why = "cannot connect to Redis at " + address.url() + ": " + c->errstr;
        redisFree(c);
        return nullptr;
    }
    redisSetTimeout(c, toTimeval(timings.command));
    redisEnableKeepAlive(c);
    // AUTH and SELECT go out together, and their answers are read before anything else is sent.
    std::vector<std::string> steps;
    // steps gets one entry per command appended, in the same order, so steps[i] explains an error
    // in reply i. An append without an entry would leave its reply behind for the first real
    // command to pick up.
    if (!address.password.empty()) {
        if (address.user.empty())
            append(c, {"AUTH", address.password});
        else
            append(c, {"AUTH", address.user, address.password});
        steps.push_back("Redis refused the password");
    }
    if (address.db != 0) {
        append(c, {"SELECT", std::to_string(address.db)});
        steps.push_back("Redis refused database " + std::to_string(address.db));
    }
    if (steps.empty()) {  // still asked once, so a Redis that wants a password says so here
        append(c, {"PING"});
        steps.push_back("Redis refused the connection");
    }
    std::string failed;
    // Reading goes on after a refusal and the first one is kept: with a bad password SELECT fails
    // as well, but the AUTH answer names the cause.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto reply = readReply(c);
        if (!reply) {
            why = "the connection to Redis at " + address.url() + " broke while signing in";
            redisFree(c);
            return nullptr;
        }
        if (!reply->ok() && failed.empty())
            failed = reply->text.rfind("NOAUTH", 0) == 0
                         ? "Redis refused the connection without a password: " + reply->text
                         : steps[i] + ": " + reply->text;
    }
    if (!failed.empty()) {
        why = failed + " (" + address.url() + ")";
        redisFree(c);
        return nullptr;
    }
    // Both workers store `why` as their last error, so success has to empty it.
    why.clear();
    return c;
}

// With a first_retry of 100 ms and a longest_retry of 1 s the pauses run 100, 200, 400, 800, 1000,
// 1000. A caller resets to zero after a success to start over.
std::chrono::milliseconds nextPause(std::chrono::milliseconds now, const RedisTimings& t) {
    return now.count() == 0 ? t.first_retry : std::min(now * 2, t.longest_retry);
}

const char* kUnavailable = "redis unavailable";

}  // namespace

RedisAddress RedisAddress::parse(const std::string& url) {
    constexpr std::string_view scheme = "redis://";
    // Made before the first check, because the error messages below quote the address and must not
    // show its password.
    const std::string shown = masked(url);
    if (url.rfind(scheme, 0) != 0)
        throw std::invalid_argument("a Redis address starts with redis:// (" + shown + ")");
    std::string rest = url.substr(scheme.size());
    RedisAddress out;
    // The last '@' ends the user and password, so an unencoded '@' in a password still reads.
    if (auto at = rest.rfind('@'); at != std::string::npos) {
        std::string userinfo = rest.substr(0, at);
        rest.erase(0, at + 1);
        auto colon = userinfo.find(':');  // none: a user whose password is given apart
        if (colon == std::string::npos) colon = userinfo.size();
        // Runs on the parts after the split at ':', so an escaped colon in the user name stays in
        // the name. Unlike urlDecode(), it throws on a bad escape and leaves '+' alone.
        auto decoded = [&](std::string_view text, const char* what) {
            std::string plain;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] != '%') {
                    plain += text[i];
                    continue;
                }
                int value = 0;
                // An escape cut short by the end of the text never reaches from_chars, which would
                // read past it. The test on `end` then refuses one that stops early, such as
                // "%4x".
                auto [end, ec] =
                    i + 3 <= text.size()
                        ? std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16)
                        : std::from_chars_result{nullptr, std::errc::invalid_argument};
                if (ec != std::errc() || end != text.data() + i + 3)
                    throw std::invalid_argument(std::string("a bad %-escape in the ") + what +
                                                " of the Redis address (" + shown + ")");
                plain += static_cast<char>(value);
                i += 2;
            }
            return plain;
        };
        out.user = decoded(std::string_view(userinfo).substr(0, colon), "user");
        if (colon < userinfo.size()) {
            out.password = decoded(std::string_view(userinfo).substr(colon + 1), "password");
            // "app:@cache" is refused, while "app@cache" passes, since its password may still come
            // from the two-argument parse().
            if (out.password.empty())
                throw std::invalid_argument("an empty password in the Redis address (" + shown +
                                            ")");
        }
    }
    // The whole text has to be a number in range: "6380x" stops early and an empty text fails in
    // from_chars, so both throw.
    auto number = [&](std::string_view text, int low, int high, const char* what) {
        int value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
            throw std::invalid_argument(std::string("bad ") + what + " in the Redis address (" +
                                        shown + ")");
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

// A password given apart wins over the one in the address. The check for a user without a password
// belongs here and not in the other overload, because only now are both sources known.
RedisAddress RedisAddress::parse(const std::string& url, const std::string& password) {
    RedisAddress out = parse(url);
    if (!password.empty()) out.password = password;
    if (!out.user.empty() && out.password.empty())
        throw std::invalid_argument("the Redis user " + out.user +
                                    " needs a password: in the address, the redis_password "
                                    "setting or KELVORA_REDIS_PASSWORD (" +
                                    masked(url) + ")");
    return out;
}

// Meant for messages: the password is shown as ***, and without a password the user is left out
// too. The result can therefore not be parsed back into the same login.
std::string RedisAddress::url() const {
    std::string who;
    if (!password.empty()) who = user + ":***@";
    return "redis://" + who + host + ":" + std::to_string(port) + "/" + std::to_string(db);
}

std::string RedisAddress::masked(const std::string& url) {
    auto at = url.rfind('@');
    if (at == std::string::npos) return url;
    auto start = url.find("://");
    start = start == std::string::npos || start > at ? 0 : start + 3;
    auto colon = url.find(':', start);
    std::string user = colon < at ? url.substr(start, colon - start) + ":" : "";
    return url.substr(0, start) + user + "***" + url.substr(at);
}

// A variable that is set but empty counts as unset, so it does not wipe out the configured
// password.
std::string redisPasswordFromEnvironment(const std::string& configured) {
    const char* env = std::getenv("KELVORA_REDIS_PASSWORD");
    return env && *env ? std::string(env) : configured;
}

// EVALSHA names a script by the SHA-1 of its exact text in lowercase hex, 40 characters. The
// digest is taken from `source`, since `text` has already been moved from.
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
    // Started last, because run() uses the address and timings at once.
    worker_ = std::thread([this] { run(); });
}

// The flag is set under the lock so the worker cannot miss it between testing its wait condition
// and going to sleep. The context is freed after the join, when no other thread uses it.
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

std::string RedisClient::lastError() const {
    std::lock_guard lock(mutex_);
    return last_error_;
}

// Returns at once. Without `post` the callback runs on the worker thread and holds up later
// commands while it does; an empty `done` drops the reply. The empty script source marks the job
// as a plain command.
void RedisClient::command(std::vector<std::string> args, RedisDone done, RedisPoster post) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(args), {}, std::move(done), std::move(post)});
    }
    wake_.notify_one();
}

// Builds EVALSHA, hash, key count, keys, arguments. run() relies on the hash being args[1], and
// the source travels with the job so that the worker can load the script when Redis lacks it.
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

// Blocks until the worker delivers the reply, so it must not be called from a callback that runs
// on the worker: that thread would wait for itself. A lost connection comes back as an error
// reply, not an exception.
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

// Moves the callback out of the job, so a job can be finished once.
void RedisClient::finish(Job& job, RedisReply reply) {
    if (!job.done) return;
    if (job.post)
        job.post([done = std::move(job.done), reply = std::move(reply)]() mutable {
            done(std::move(reply));
        });
    else
        job.done(std::move(reply));
}

// Called on the worker with the lock held, and returns with it held. The lock is released while
// connecting, so command() and connected() do not wait for a slow network; jobs may join the queue
// meanwhile. Before next_try_ it returns false without trying, which lets commands fail quickly
// during an outage.
bool RedisClient::ensureConnected(std::unique_lock<std::mutex>& lock) {
    if (context_) return true;
    if (std::chrono::steady_clock::now() < next_try_) return false;
    lock.unlock();
    std::string why;
    redisContext* c = connectTo(address_, timings_, why);
    lock.lock();
    // A refusal is a setting to fix, not an outage: said once, as soon as it happens.
    if (why.rfind("Redis refused", 0) == 0 && why != last_error_)
        std::cerr << "kelvora: " << why << "\n";
    last_error_ = std::move(why);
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

// Each round takes a batch, sends it in one go, reads the replies, retries scripts Redis has
// forgotten, updates the connection state and then calls back. The lock is held for the shared
// state and released for network work and callbacks.
void RedisClient::run() {
    std::unique_lock lock(mutex_);
    ensureConnected(lock);
    while (!stopping_) {
        if (queue_.empty()) {
            // While connected, there is nothing to do until a job comes. While down, the wait also
            // ends at next_try_, so the connection returns without a command to prompt it.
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
        // Copied while the lock is still held, as last_error_ is shared. It reads "redis
        // unavailable: " and the reason, and is used when the connection is down.
        const std::string away =
            last_error_.empty() ? std::string(kUnavailable) : kUnavailable + (": " + last_error_);
        lock.unlock();
        if (!up) {
            for (auto& job : batch) finish(job, RedisReply::error(away));
            lock.lock();
            continue;
        }
        // A script new to this connection is loaded ahead of its first run, so scripts and
        // plain commands keep the order they were sent in.
        std::vector<bool> loads(batch.size(), false);
        // insert().second is true the first time this connection meets a hash. loads[i] records
        // that an extra reply will come ahead of the job's own.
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
        // Replies arrive in the order of the appends. Once one is missing the rest cannot be
        // trusted to come, so those entries stay nullopt and become errors below.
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
                // Two replies are due: the first call takes the one for SCRIPT LOAD, the second
                // the one for the script itself.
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
            // Scripts are tracked per connection, since the Redis met after a reconnect may have
            // restarted without them.
            loaded_.clear();
            retry_ = std::chrono::milliseconds(0);
            next_try_ = {};  // the first try again is at once
        }
        lock.unlock();
        // Callbacks run with the lock free, because one that queues its next command takes the
        // same mutex in command().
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
    // Non-blocking, so the worker can read it after a timeout without getting stuck when nobody
    // has written.
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) throw std::runtime_error("eventfd failed");
    worker_ = std::thread([this] { run(); });
}

RedisSubscriber::~RedisSubscriber() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The worker may be asleep in poll(), which a condition variable cannot end. The descriptor is
    // closed after the join because the worker polls it until then.
    wakeUp();
    worker_.join();
    close(wake_fd_);
}

// Writes add up in the eventfd counter, so several wake-ups before the worker looks are cleared by
// one read.
void RedisSubscriber::wakeUp() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_fd_, &one, sizeof one);
}

// wanted_ maps a channel to whether Redis has confirmed it; pending_ is the list of changes still
// to send. Calls are not counted: a second subscribe does nothing, and one unsubscribe ends the
// subscription.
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

std::string RedisSubscriber::lastError() const {
    std::lock_guard lock(mutex_);
    return last_error_;
}

// True when no channel is wanted. It can turn false again, as a lost connection clears the
// confirmations.
bool RedisSubscriber::ready() const {
    std::lock_guard lock(mutex_);
    for (const auto& [channel, confirmed] : wanted_)
        if (!confirmed) return false;
    return true;
}

// Gives false if a channel is still unconfirmed when the time is up. A test can wait here before
// it publishes, as Redis does not keep messages for late subscribers.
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
    // Gives up the connection and marks each wanted channel unconfirmed, so ready() is false until
    // the next connection has subscribed again.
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
            std::string why;
            c = connectTo(address_, timings_, why);
            {
                std::lock_guard lock(mutex_);
                last_error_ = std::move(why);
            }
            if (c) {
                pause = std::chrono::milliseconds(0);
                std::lock_guard lock(mutex_);
                // Old unsubscribes can go as well, since a new connection starts with no channels.
                pending_.clear();  // a new connection subscribes to everything wanted
                for (auto& [channel, confirmed] : wanted_) pending_.emplace_back(true, channel);
            } else {
                pause = nextPause(pause, timings_);
                // Sleeps on the eventfd and not on a timer, so shutdown or a new subscription cuts
                // the pause short. The read resets the counter; left set, it would make the next
                // poll() return at once.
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
            // One write may send part of the buffer; `done` turns 1 when it is empty. If writing
            // fails the changes taken from pending_ are not lost, because the reconnect rebuilds
            // them from wanted_.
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
        // A timeout or a mere wake-up goes back to the top, where stopping_ and pending_ are
        // looked at.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (redisBufferRead(c) != REDIS_OK) {
            drop();
            continue;
        }
        // One read can bring several replies or part of one, so the reader is emptied until it
        // yields null; an unfinished reply waits there for more bytes.
        for (;;) {
            void* raw = nullptr;
            if (redisGetReplyFromReader(c, &raw) != REDIS_OK) {
                drop();
                break;
            }
            if (!raw) break;
            RedisReply reply = convert(static_cast<redisReply*>(raw));
            freeReplyObject(raw);
            // Messages and confirmations are arrays of kind, channel and a third item.
            if (reply.type != RedisReply::Type::Array || reply.elements.size() < 3) continue;
            const std::string& kind = reply.elements[0].text;
            const std::string& channel = reply.elements[1].text;
            if (kind == "message") {
                // Runs on the worker with no lock held, so the handler may call subscribe() or
                // unsubscribe(); a slow one delays later messages.
                on_message_(channel, reply.elements[2].text);
            } else if (kind == "subscribe") {
                std::lock_guard lock(mutex_);
                // A channel dropped before its confirmation came is no longer in wanted_ and must
                // not be put back.
                if (auto it = wanted_.find(channel); it != wanted_.end()) it->second = true;
                changed_.notify_all();
            }
        }
    }
    if (c) redisFree(c);
}

}  // namespace kelvora::common
