/*
 * Runs a real redis-server as a child process for tests, on a loopback port and in a temp
 * directory of its own. start() finds the program, picks a port and calls launch(), which forks
 * and then polls with answers() until the server responds. kill() and restart() let a test play
 * through an outage on the same port, and the destructor stops the child and removes the
 * directory.
 */
#include "kelvora/common/testing/RedisServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvora::common::testing {

namespace {

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= all.size();) {
        auto end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Tests by binding and closes at once, so the port is not reserved and may be taken before
// redis-server binds it.
bool portFree(unsigned short port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // as redis-server binds
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return free;
}

// A port below the range the system hands out for port 0: a test's other servers (and other
// tests' Redis) never take it while this one is killed for a restart.
unsigned short freePort() {
    // Random seeding makes test processes that run side by side likely to try different ports.
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> range(20000, 27999);
    for (int i = 0; i < 200; ++i)
        if (auto port = static_cast<unsigned short>(range(pick)); portFree(port)) return port;
    throw std::runtime_error("no free port for redis-server");
}

bool answers(unsigned short port) {
    // Up: it answers a PING, or asks for the password first.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (ok) {
        const char ping[] = "PING\r\n";
        char buf[16] = {};
        // Seven bytes hold either answer, "+PONG" with its line end or "-NOAUTH", and the zeroed
        // buffer keeps the text terminated. A short read counts as no answer, and launch() asks
        // again.
        ok = ::write(fd, ping, sizeof ping - 1) == sizeof ping - 1 && ::read(fd, buf, 7) > 0 &&
             (std::string(buf).rfind("+PONG", 0) == 0 || std::string(buf).rfind("-NOAUTH", 0) == 0);
    }
    ::close(fd);
    return ok;
}

}  // namespace

// Returns nullptr when redis-server is not on the PATH, so a test can tell that from a failed
// start, which throws.
std::unique_ptr<RedisServer> RedisServer::start(const std::string& requirepass) {
    std::string binary = findOnPath("redis-server");
    if (binary.empty()) return nullptr;
    std::string dir = (std::filesystem::temp_directory_path() / "kelvora-redis-XXXXXX").string();
    // mkdtemp() replaces the X's inside `dir` itself, so `dir` holds the real name afterwards.
    if (!::mkdtemp(dir.data())) throw std::runtime_error("cannot make a temp directory for Redis");
    std::unique_ptr<RedisServer> server(new RedisServer(binary, dir, freePort(), requirepass));
    // Another test may take the port in the moment between the pick and the start.
    for (int attempt = 1;; ++attempt) {
        try {
            server->launch();
            return server;
        } catch (const std::runtime_error&) {
            // Attempts 1 to 4 move to a new port; the fifth failure goes to the caller.
            if (attempt == 5) throw;
            server->port_ = freePort();
        }
    }
}

RedisServer::RedisServer(std::string binary, std::string dir, unsigned short port,
                         std::string password)
    : binary_(std::move(binary)),
      dir_(std::move(dir)),
      port_(port),
      password_(std::move(password)) {}

RedisServer::~RedisServer() {
    kill();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// The password is left out, so a test that set one has to supply it apart.
std::string RedisServer::url() const {
    return "redis://127.0.0.1:" + std::to_string(port_) + "/0";
}

void RedisServer::launch() {
    // Someone else's server on the port would answer for this one.
    if (!portFree(port_))
        throw std::runtime_error("port " + std::to_string(port_) + " is taken: no redis-server");
    std::string port = std::to_string(port_);
    std::string log = dir_ + "/redis.log";
    // The empty --save and --appendonly no turn persistence off, so a restarted server comes up
    // without its data. --daemonize no keeps the server in the forked process, which is the one
    // pid_ names.
    std::vector<std::string> args{
        binary_, "--port",       port, "--bind",    "127.0.0.1", "--dir",       dir_, "--save",
        "",      "--appendonly", "no", "--logfile", log,         "--daemonize", "no"};
    if (!password_.empty()) {
        args.push_back("--requirepass");
        args.push_back(password_);
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // execv() wants a null-terminated array of pointers; they point into args, the child's own
        // copy after the fork. If it fails, the child exits with 127 and the parent's waitpid()
        // below notices.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(binary_.c_str(), argv.data());
        ::_exit(127);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answers(port_)) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped, so its number may be reused; clearing pid_ stops kill()
            // from hitting another process.
            pid_ = -1;
            throw std::runtime_error("redis-server exited at start; see " + log);
        }
        if (std::chrono::steady_clock::now() > until) {
            // Without this a further attempt would overwrite pid_ and leave the silent server
            // running.
            kill();
            throw std::runtime_error("redis-server did not answer within 10 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void RedisServer::kill() {
    // The guard matters, as a pid of -1 would signal every process the user may signal. Waiting
    // after the signal makes sure the server is gone and its port released before restart() checks
    // it.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// The port stays the same, so url() still holds for clients that are to reconnect; if the port is
// taken, this throws and does not move to another.
void RedisServer::restart() {
    kill();
    launch();
}

}  // namespace kelvora::common::testing
