// RedisServer: a throwaway redis-server on a free loopback port, its files in a temp
// directory removed afterwards; nothing is saved to disk. Tests skip when Redis is absent:
//
//   auto redis = RedisServer::start();
//   if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace kelvora::common::testing {

class RedisServer {
  public:
    static constexpr const char* kAbsent =
        "redis-server is not installed: the Redis cases are skipped";
    // nullptr when redis-server is not on PATH; throws when it is but does not come up.
    // A non-empty `requirepass` makes every connection sign in with that password first.
    static std::unique_ptr<RedisServer> start(const std::string& requirepass = "");
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    unsigned short port() const { return port_; }
    std::string url() const;  // redis://127.0.0.1:<port>/0 (never with the password)
    const std::string& password() const { return password_; }

    // kill(): the process is gone at once (SIGKILL), and with it everything it held;
    // restart(): killed, then an empty one on the same port.
    void kill();
    void restart();
    bool running() const { return pid_ > 0; }

  private:
    RedisServer(std::string binary, std::string dir, unsigned short port, std::string password);
    void launch();

    std::string binary_;
    std::string dir_;
    unsigned short port_;
    std::string password_;
    pid_t pid_ = -1;
};

}  // namespace kelvora::common::testing
