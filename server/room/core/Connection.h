// Connection: one client socket as the protocol core sees it, and the events it reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelvora::room {

using SharedText = std::shared_ptr<const std::string>;

class Connection {
  public:
    virtual ~Connection() = default;
    virtual std::uint64_t id() const = 0;
    virtual void sendText(SharedText text) = 0;
    virtual void sendBinary(SharedText bytes) = 0;
    // Sends what is queued, then closes with this WebSocket close code.
    virtual void close(int code) = 0;
    // Moves the connection to event loop `loop` of this process: the frames after the one
    // being handled wait, what is queued is still sent first, and `arrived` runs on that loop
    // with the connection as it is there. This loop hears nothing more of it (no onClosed).
    virtual void moveTo(std::size_t loop, std::function<void(Connection&)> arrived) = 0;
    // A client of another node of the cluster, relayed here (core/ClusterLink.h).
    virtual bool relayed() const { return false; }
};

// Receives a connection's events; each connection reports onOpen once, then frames, then
// onClosed once, after which the connection is never used again.
class ConnectionHandler {
  public:
    virtual ~ConnectionHandler() = default;
    virtual void onOpen(Connection& connection) = 0;
    virtual void onText(Connection& connection, std::string text) = 0;
    virtual void onBinary(Connection& connection, std::string bytes) = 0;
    virtual void onClosed(Connection& connection) = 0;
};

}  // namespace kelvora::room
