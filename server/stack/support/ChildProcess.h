// ChildProcess: a real executable run as a child of the test, its output kept in a file, so a
// test can start, signal and restart the servers it exercises. Also runs one-shot commands.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvora::stack {

// A started executable; stopped with SIGTERM (and reaped) when the object ends.
class ChildProcess {
  public:
    // Starts `argv[0]` with `argv` in the folder `workDir` (files a server writes relative to
    // its working folder stay with the test); stdout and stderr are appended to `logPath`.
    ChildProcess(std::vector<std::string> argv, std::string logPath, const std::string& workDir);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Sends `signal` and waits (up to a few seconds) for the process to end; returns its
    // wait status, or -1 if it was not running.
    int stop(int signal);
    const std::string& logPath() const { return logPath_; }

  private:
    pid_t pid_ = -1;
    std::string logPath_;
};

// The exit code and the output (stdout and stderr together) of a command run to its end.
struct CommandResult {
    int exit_code = -1;
    std::string output;
};
CommandResult runCommand(const std::vector<std::string>& argv);

}  // namespace kelvora::stack
