// RoomServerHost: a running room server — the WebSocket listener, its event loop threads
// (`threads` of them, each with its rooms, their connections, an HTTP client of the API and a
// protocol core), behind a header free of networking code.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "core/RoomServer.h"
#include "core/RoomServerSettings.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

class RoomServerHost {
  public:
    // Binds the listening socket at once (throws std::runtime_error when it cannot).
    RoomServerHost(RoomServerSettings settings, RoomGameFactory factory);
    ~RoomServerHost();
    RoomServerHost(const RoomServerHost&) = delete;
    RoomServerHost& operator=(const RoomServerHost&) = delete;

    unsigned short port() const;
    std::size_t threads() const;  // event loops
    void run();  // runs the first event loop on this thread (the others on their own) until stop()
    void start();  // runs it on a background thread
    void stop();   // safe from any thread
    // Runs a game's start hooks on every event loop (before requests queued behind them).
    void runStartHooks(std::vector<ServerStartHook> hooks);
    // Graceful stop, safe from any thread: no new sockets, games told the server stops, then
    // the loop ends once no API call is pending or `grace` has passed.
    void shutdown(std::chrono::milliseconds grace);
    RoomServer::Stats stats();  // snapshot, safe from any thread while running

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvora::room
