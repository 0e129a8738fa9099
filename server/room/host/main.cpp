// kelvora-room: the room server of one game.
#include <pthread.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "cluster/ClusterNode.h"
#include "host/RoomServerHost.h"
#include "host/SettingsFile.h"
#include "match/VerifyCommand.h"
#include "plugin/RoomGame.h"

using namespace kelvora::room;

namespace {

// Goes to stdout for --help and to stderr after a settings error. It is plain text, so a change to
// the option chain in main has to be made here by hand as well.
const char* kUsage = R"(usage: kelvora-room --game NAME --port N --api URL [options]

  --game NAME             game run in every room: ludo, snakes (or chat: a plain chat room)
  --port N                WebSocket port (Ludo 8491, Snakes & Ladders 8492)
  --api URL               internal API base address, e.g. http://127.0.0.1:8480/app/v2.7/
  --bind ADDRESS          listening address (default 127.0.0.1)
  --threads N             event loops, rooms spread over them (default: one per core this
                          process may run on; with TLS always one)
  --config PATH           server settings (default config/room-server.json of the source tree)
  --keys PATH             keys file with "server_key" (default config/keys.json)
  --redis URL             join the cluster of this game's room servers on that Redis,
                          redis://[[user]:password@]host:port[/db] (with --node;
                          docs/cluster.md); the password may instead be the settings'
                          redis_password or the environment's KELVORA_REDIS_PASSWORD
  --node NAME             this server's name in the cluster (letters, digits, . - _)
  --public-host HOST      the address clients reach this node at (default: --bind)
  --app-key KEY           refuse connects with another application key (default: not checked)
  --recovery-seconds N    how long a dropped session can be recovered (default 120)
  --tls-cert PATH         serve wss:// with this certificate chain (PEM; with --tls-key)
  --tls-key PATH          the certificate's private key (PEM)
  --version               the version of this program
  --help                  this text

       kelvora-room verify LOGFILE...   check the dice of the matches in match logs
)";

// An unreadable optional file counts as an empty object, so the settings keep their defaults. A
// file that opens but holds malformed JSON throws even when it is optional.
nlohmann::json readJson(const std::string& path, bool required) {
    std::ifstream in(path);
    if (!in) {
        if (required) throw std::runtime_error("cannot read " + path);
        return nlohmann::json::object();
    }
    return nlohmann::json::parse(in);
}

}  // namespace

// Runs in stages: parse the arguments, merge them with the settings file and keys, check the
// result, then build and run the host. Exit status 2 means the arguments or settings were refused,
// 1 that the host failed to start or run, and 0 a normal stop, --help or --version.
int main(int argc, char** argv) {
    // Handled before any option parsing, so checking logs needs no port, API address or keys file.
    if (argc > 1 && std::strcmp(argv[1], "verify") == 0) return runVerify(argc, argv);
    RoomServerSettings settings;
    std::string config_path = std::string(KELVORA_SOURCE_ROOT) + "/config/room-server.json";
    std::string keys_path = std::string(KELVORA_SOURCE_ROOT) + "/config/keys.json";
    // Tells a path the user named, which must be readable, from the default one, which may be
    // absent.
    bool config_given = false;
    // These values wait in locals until the settings file has been applied, so that the command
    // line wins over it. An empty string means the option was not given.
    std::string app_key, bind, redis, node, public_host;
    // -1 stands for not given, because 0 is a usable value here.
    long long recovery = -1;
    std::string tls_certificate, tls_key;
    // Left at -1, the port fails the range check below, which is how a missing --port is caught.
    int port = -1;
    int threads = -1;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            // Captures i by reference and moves it past the value, so the loop goes on with the
            // next option. With --port 8491 at positions 1 and 2, i becomes 2 here and the loop's
            // increment makes it 3.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--help" || arg == "-h") {
                std::cout << kUsage;
                // Returns at once, so options after this one are not looked at and the required
                // ones may be absent.
                return 0;
            } else if (arg == "--version") {
                std::cout << "kelvora-room " << KELVORA_VERSION << "\n";
                return 0;
            } else if (arg == "--game")
                settings.game = value();
            else if (arg == "--port")
                port = std::stoi(value());
            else if (arg == "--api")
                settings.api_url = value();
            else if (arg == "--bind")
                bind = value();
            else if (arg == "--threads")
                threads = std::stoi(value());
            else if (arg == "--config")
                config_path = value(), config_given = true;
            else if (arg == "--keys")
                keys_path = value();
            else if (arg == "--redis")
                redis = value();
            else if (arg == "--node")
                node = value();
            else if (arg == "--public-host")
                public_host = value();
            else if (arg == "--app-key")
                app_key = value();
            else if (arg == "--recovery-seconds")
                recovery = std::stoll(value());
            else if (arg == "--tls-cert")
                tls_certificate = value();
            else if (arg == "--tls-key")
                tls_key = value();
            else
                throw std::runtime_error("unknown option " + arg);
        }
        if (port < 0 || port > 65535 || settings.api_url.empty())
            throw std::runtime_error("--port and --api are required");
        // Must come before the overrides below; applied later, the file could replace what the
        // command line set.
        applySettingsFile(settings, readJson(config_path, config_given));
        // Unlike the settings, the keys file is required even at its default path, as the server
        // does not start without a server_key.
        auto keys = readJson(keys_path, true);
        settings.server_key = keys.value("server_key", "");
        if (settings.server_key.empty()) throw std::runtime_error("no server_key in " + keys_path);
        // The cast loses nothing: the port was checked to lie within 0 to 65535.
        settings.port = static_cast<unsigned short>(port);
        if (threads == 0 || threads > 1024) throw std::runtime_error("--threads takes 1 to 1024");
        if (threads > 0) settings.threads = threads;
        if (!bind.empty()) settings.bind = bind;
        if (!app_key.empty()) settings.app_key = app_key;
        if (!redis.empty()) settings.redis = redis;
        if (!node.empty()) settings.node = node;
        if (!public_host.empty()) settings.public_host = public_host;
        // Settled before the address is parsed, because the parse takes this password as its
        // second argument.
        settings.redis_password =
            kelvora::common::redisPasswordFromEnvironment(settings.redis_password);
        // Redis address and node name come as a pair: either one without the other is refused. The
        // checks read the merged settings, not the command-line locals. The parsed address is
        // dropped here; the call is made for the exception it throws on a bad one.
        if (!settings.redis.empty()) {
            // Names what is wrong.
            kelvora::common::RedisAddress::parse(settings.redis, settings.redis_password);
            if (!ClusterNode::validNodeName(settings.node))
                throw std::runtime_error(
                    "--redis needs --node NAME (letters, digits, '.', '-' or '_')");
        } else if (!settings.node.empty()) {
            throw std::runtime_error("--node needs --redis URL");
        }
        // Zero passes and is stored as an allowance of zero seconds.
        if (recovery >= 0) settings.recovery_allowance = std::chrono::seconds(recovery);
        if (!tls_certificate.empty()) settings.tls_certificate = tls_certificate;
        if (!tls_key.empty()) settings.tls_key = tls_key;
        // The two sides differ exactly when one path is set and the other is not; both empty means
        // no TLS.
        if (settings.tls_certificate.empty() != settings.tls_key.empty())
            throw std::runtime_error("TLS needs both a certificate and its key");
    } catch (const std::exception& e) {
        // Also reached by a number std::stoi cannot convert and by malformed JSON, since their
        // exceptions derive from std::exception.
        std::cerr << "kelvora-room: " << e.what() << "\n\n" << kUsage;
        return 2;
    }

    // An unknown game is not fatal: a warning is printed and the chat factory is used, while
    // settings.game keeps the name that was asked for.
    const RoomGameFactory* factory = GameRegistry::find(settings.game);
    if (!factory) {
        std::cerr << "kelvora-room: no game \"" << settings.game
                  << "\" in this build; rooms run as plain chat rooms\n";
        factory = GameRegistry::find("chat");
    }

    // Signals are taken by one waiting thread so stopping happens outside a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Has to happen before the host and the waiter exist: new threads inherit this mask, and a
    // thread with the signals unblocked could take one with its default action and end the process
    // without the shutdown below. sigwait also needs them blocked.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the peer has closed then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        RoomServerHost host(settings, *factory);
        // Start hooks run once the host is built but before its loop is entered.
        host.runStartHooks(GameRegistry::startHooks(settings.game));
        std::thread waiter([&] {
            int sig = 0;
            // Takes a single signal. A second SIGINT or SIGTERM stays blocked and pending, so it
            // does not cut the shutdown short.
            sigwait(&signals, &sig);
            // Games settle what they must (refunds of matches cut short) before the exit.
            host.shutdown(std::chrono::seconds(5));
        });
        waiter.detach();
        std::cerr << "kelvora-room: " << settings.game << " on " << settings.bind << ":"
                  << host.port() << " with " << host.threads() << " event loops, API "
                  << settings.api_url;
        if (!settings.redis.empty())
            std::cerr << ", node " << settings.node << " of the cluster on "
                      << kelvora::common::RedisAddress::parse(settings.redis,
                                                              settings.redis_password)
                             .url();
        std::cerr << '\n';
        // Holds the main thread while the server works; the line after it is printed only on a
        // normal return, not when an exception ends the run.
        host.run();
        std::cerr << "kelvora-room: stopped\n";
    } catch (const std::exception& e) {
        // No usage text here, since the arguments were already accepted.
        std::cerr << "kelvora-room: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
