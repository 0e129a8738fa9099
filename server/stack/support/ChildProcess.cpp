/*
 * Runs other programs as children, either in the background with output appended to a log until a
 * signal ends them, or to completion with output collected. Both ways fork and then share one exec
 * step. For a background child, pid_ is the shared state: whichever call reaps the child sets it
 * to -1, so no later call signals or waits for a process id that is no longer ours.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kelvora::stack {

namespace {

// Needs a full path first, since execv does not search PATH. On failure _exit leaves without
// running the parent's exit handlers in the child.
[[noreturn]] void execArgs(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::string logPath,
                           const std::string& workDir)
    : logPath_(std::move(logPath)) {
    // Close-on-exec applies to this descriptor only; the dup2 copies on 1 and 2 stay open in the
    // program.
    int out = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("cannot open " + logPath_);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(out, 1);
        dup2(out, 2);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        execArgs(argv);
    }
    close(out);
}

ChildProcess::~ChildProcess() {
    stop(SIGTERM);
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

// Waits up to 500 x 10 ms, five seconds, before it kills. Returns the raw wait status, or -1 when
// there is no child.
int ChildProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A server that ignores the signal must not outlive the test.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

CommandResult runCommand(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execArgs(argv);
    }
    // Without this the parent would hold a write end itself, and the read loop would never see the
    // end of the output.
    close(fds[1]);
    CommandResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace kelvora::stack
