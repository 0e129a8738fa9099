// The real kelvora-api executable in a process of its own, for tests that kill it or run
// several of them on one database.
#pragma once

#include <sys/types.h>

#include <string>

#include "TestServer.h"

namespace kelvora::api::test {

// A free loopback port.
int freePort();

// A settings folder for the executable: the repository's settings with fast password hashing.
class ProcessConfig {
  public:
    ProcessConfig();
    const std::string& file() const { return file_; }
    const std::string& dir() const { return dir_.path(); }
    const Settings& settings() const { return settings_; }

  private:
    TempDir dir_;
    std::string file_;
    Settings settings_;
};

// Starts the executable on `port` with the data folder `data` and, unless `db` is empty, the
// PostgreSQL database `db`; waits until /health answers.
class ServerProcess {
  public:
    ServerProcess(const std::string& config, const std::string& data, const std::string& db,
                  int port);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool up() const { return up_; }
    void kill9();
    // SIGTERM and wait: the server ends its database sessions.
    void stop();

  private:
    pid_t pid_ = -1;
    bool up_ = false;
};

}  // namespace kelvora::api::test
