// kelvora-api: the service's HTTP API server (and its operator commands).
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Admin.h"
#include "ApiServer.h"

using namespace kelvora::api;

namespace {

// Turns the command line into settings, then either serves until a signal arrives or carries out
// one operator command. Flags are collected first and laid over the settings file afterwards, so a
// flag wins whatever its place before the word admin. Serving and most operator commands build the
// same ApiServer, but only serving starts and stops it. A bad argument ends the program with 2, a
// std::exception thrown while loading or serving with 1.
const char* kUsage =
    "usage: kelvora-api [--port N] [--data DIR] [--db URL] [--config FILE] [--threads N]\n"
    "                   [--redis URL]\n"
    "       kelvora-api [--data DIR] [--db URL] [--config FILE] admin COMMAND ...\n"
    "\n"
    "Serves the app's operations (POST /app/vp3.4/), the room servers' internal operations\n"
    "(POST /app/v2.7/), the sandbox payment page (/app/vp3.4/app_payment.php?order_id=) and\n"
    "a health check (GET /health) on 127.0.0.1.\n"
    "\n"
    "  --port N       port to listen on (default: the settings file's, 8480)\n"
    "  --data DIR     data folder: SQLite database and otp-outbox.jsonl (default var/api)\n"
    "  --db URL       use PostgreSQL instead of SQLite, e.g. postgresql://user@127.0.0.1/kelvora\n"
    "  --config FILE  settings file (default config/api-server.json); it names the keys file\n"
    "                 and the service file, which is re-read when it changes\n"
    "  --threads N    network threads (default: one per usable core; three per core on\n"
    "                 PostgreSQL); workers and connections follow the settings file\n"
    "  --redis URL    hand out the room-server nodes alive in this Redis, e.g.\n"
    "                 redis://127.0.0.1:6379 (default: the settings file's redis; none: the\n"
    "                 service file's room servers); a password goes in the URL\n"
    "                 (redis://:PASSWORD@host:port), the settings file's redis_password\n"
    "                 or the environment's KELVORA_REDIS_PASSWORD\n"
    "  --version      the version of this program\n"
    "  --help         this text\n"
    "\n";

// Depends on the folder the program is started in: a config file found there wins over the one
// under the compiled-in source root. The second path is returned without checking that it exists.
std::string defaultConfig() {
    const std::string local = "config/api-server.json";
    if (std::filesystem::exists(local)) return local;
    return std::string(KELVORA_SOURCE_ROOT) + "/config/api-server.json";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string config = defaultConfig(), data = "var/api", db, redis;
    bool haveRedis = false;
    // -1 stands for "not given". Port 0 therefore still overrides the file, as the test below is
    // port >= 0, while --threads 0 leaves the file's number in force.
    int port = -1, threads = -1;
    std::vector<std::string> admin;
    bool isAdmin = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index, so the loop then steps past the value. For "--port 9000", i
        // is 0, the call returns args[1] and leaves i at 1, and the loop goes on at 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                std::cerr << a << " needs a value\n";
                std::exit(2);
            }
            return args[++i];
        };
        try {
            if (a == "--help" || a == "-h") {
                std::cout << kUsage << adminUsage();
                return 0;
            } else if (a == "--version") {
                std::cout << "kelvora-api " << KELVORA_VERSION << "\n";
                return 0;
            } else if (a == "--port") {
                port = std::stoi(value());
            } else if (a == "--data") {
                data = value();
            } else if (a == "--db") {
                db = value();
            } else if (a == "--config") {
                config = value();
            } else if (a == "--redis") {
                redis = value();
                // Kept apart from the text itself so that an empty --redis value still replaces
                // the settings file's address.
                haveRedis = true;
            } else if (a == "--threads") {
                threads = std::stoi(value());
            } else if (a == "admin") {
                isAdmin = true;
                // Everything after this word goes to the command unread, so --data, --db and
                // --config must come before it.
                admin.assign(args.begin() + static_cast<long>(i) + 1, args.end());
                break;
            } else {
                std::cerr << "unknown argument " << a << "\n" << kUsage;
                return 2;
            }
        } catch (const std::invalid_argument&) {
            std::cerr << a << " needs a number\n";
            return 2;
        }
    }
    try {
        ApiServer::Options options;
        options.settings = Settings::load(config);
        if (port >= 0) options.settings.port = port;
        if (threads > 0) options.settings.threads = threads;
        if (haveRedis) options.settings.redis = redis;
        options.settings.redisPassword =
            kelvora::common::redisPasswordFromEnvironment(options.settings.redisPassword);
        options.dataDir = data;
        options.dbUrl = db;
        if (isAdmin && !admin.empty() && admin[0] == "config") {
            // Returns before an ApiServer is built, so the service file can be checked on its own.
            // The success line is reached only if the load does not throw.
            ServiceConfig::load(options.settings.serviceFile);
            std::cout << options.settings.serviceFile << " is valid\n";
            return 0;
        }
        // Signals are taken by sigwait below, not by whichever thread they hit.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        // Must come before the server is built: a new thread inherits its creator's mask, and one
        // started with these signals open could take SIGTERM by its default action, ending the
        // process without stop().
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        ApiServer server(std::move(options));
        // The command gets a server that is built but not started, and its result becomes the exit
        // code.
        if (isAdmin) return runAdmin(server, admin, std::cout, std::cerr);
        server.start();
        std::clog << "kelvora-api listening on 127.0.0.1:" << server.port() << " ("
                  << (db.empty() ? "SQLite in " + data : std::string("PostgreSQL")) << ")"
                  << std::endl;
        int received = 0;
        // Holds the main thread here. A signal that came during start() is still pending, because
        // it was blocked, and is taken at once.
        sigwait(&signals, &received);
        std::clog << "kelvora-api stopping" << std::endl;
        server.stop();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kelvora-api: " << e.what() << "\n";
        return 1;
    }
}
