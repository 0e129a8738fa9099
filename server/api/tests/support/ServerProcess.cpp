/*
 * Runs the server executable as a child process, so that a test can kill it outright.
 * ProcessConfig writes the settings file whose path goes to ServerProcess, along with a port such
 * as one from freePort(). The constructor forks, replaces the child with the executable and polls
 * /health. Both ways of ending the child reap it and clear pid_, so a second call does nothing.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HttpServer.h"

namespace kelvora::api::test {

int freePort() {
    // Binding port 0 through a throwaway server finds a free one.
    HttpServer probe({"127.0.0.1", 0, 1, 1024, 5},
                     [](HttpRequest&, const Responder& respond) { respond(HttpResponse{}); });
    probe.start();
    int port = probe.port();
    probe.stop();
    return port;
}

ProcessConfig::ProcessConfig() {
    const std::string root = KELVORA_SOURCE_ROOT;
    std::filesystem::copy_file(root + "/config/keys.json", dir() + "/keys.json");
    std::filesystem::copy_file(root + "/config/service.json", dir() + "/service.json");
    nlohmann::json settings =
        nlohmann::json::parse(std::ifstream(root + "/config/api-server.json"));
    settings["password_hash_cost"] = "min";
    file_ = dir() + "/api-server.json";
    std::ofstream(file_) << settings.dump();
    // Loading the file just written gives the test the same settings the executable will read.
    settings_ = Settings::load(file_);
}

ServerProcess::ServerProcess(const std::string& config, const std::string& data,
                             const std::string& db, int port) {
    pid_ = fork();
    if (pid_ == 0) {
        std::string p = std::to_string(port);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (db.empty())
            execl(KELVORA_API_BINARY, KELVORA_API_BINARY, "--config", config.c_str(), "--data",
                  data.c_str(), "--port", p.c_str(), "--threads", "4", nullptr);
        else
            execl(KELVORA_API_BINARY, KELVORA_API_BINARY, "--config", config.c_str(), "--data",
                  data.c_str(), "--port", p.c_str(), "--threads", "4", "--db", db.c_str(), nullptr);
        // Reached only when execl fails; _exit skips the exit handlers and stream buffers
        // inherited from the test process.
        _exit(127);
    }
    const std::string health = "http://127.0.0.1:" + std::to_string(port) + "/health";
    // Gives up after 400 tries, at least 10 seconds of pauses. It does not throw, so callers must
    // check up().
    for (int i = 0; i < 400 && !up_; ++i) {
        up_ = httpGet(health).status == 200;
        if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

void ServerProcess::kill9() {
    // The guard matters: kill() with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

void ServerProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

ServerProcess::~ServerProcess() {
    stop();
}

}  // namespace kelvora::api::test
