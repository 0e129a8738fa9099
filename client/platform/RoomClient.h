// The room client: a session with a game's room server (rooms, room chat, binary peer
// updates, pause/resume notices, recovery of a dropped connection). Requests never block;
// results are queued and handed to the registered listeners from poll(), which the main
// loop calls once per frame. docs/room-protocol.md describes the wire.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/RoomListener.h"

namespace engine {

class Engine;

// The reserved sender name of the messages the room server's game sends itself. No player
// can have it, so a text from anyone else is never taken as the server's.
inline constexpr const char* kRoomServerSender = "#server";

// One room session. The process has one shared instance (initialize / getInstance); tests
// and tools may also make their own.
class RoomClient {
  public:
    enum class State { Idle, Connecting, Connected, Dropped, Recovering, Disconnecting };

    virtual ~RoomClient() = default;

    // --- the process's instance ---
    // Creates the shared instance on first use (through the factory) and (re)sets its
    // application key, host and port; the instance is polled by the current engine's loop.
    static RoomClient* initialize(const std::string& appKey, const std::string& host, int port);
    // The shared instance, or nullptr before the first initialize.
    static RoomClient* getInstance();
    // Ends the shared instance (app exit, and between tests, before their engine goes).
    static void shutdown();
    // Replaces how the shared instance is made (tests install a stand-in).
    using Factory = std::function<std::unique_ptr<RoomClient>()>;
    static void setFactory(Factory factory);

    // --- settings ---
    virtual void configure(const std::string& appKey, const std::string& host, int port) = 0;
    // Seconds a dropped session may be recovered; 0 turns recovery off.
    virtual void setRecoveryAllowance(int seconds) = 0;
    // Asks for TLS to this machine too (the server entry says its server speaks it). A host
    // that is not this machine is always reached over TLS: the session token and the
    // recovery secret never cross a network in clear.
    virtual void requireTls(bool required) { (void)required; }

    // --- listeners (no duplicates; safe to remove from inside a callback) ---
    virtual void addListener(RoomListener* listener) = 0;
    virtual void removeListener(RoomListener* listener) = 0;

    // --- session ---
    // Opens a session as `userName`, proven by `authText` (the API session token).
    virtual void connect(const std::string& userName, const std::string& authText) = 0;
    virtual void disconnect() = 0;
    // Reopens a dropped session; reports connect code 8 on success.
    virtual void recoverConnection() = 0;

    // --- rooms ---
    virtual void createRoom(const std::string& name, const std::string& owner, int maxUsers,
                            const RoomProperties& properties) = 0;
    virtual void joinRoom(const std::string& roomId) = 0;
    virtual void joinRoomWithProperties(const RoomProperties& properties) = 0;
    virtual void subscribeRoom(const std::string& roomId) = 0;
    virtual void leaveRoom() = 0;
    virtual void sendChat(const std::string& text) = 0;
    // Exactly 12 bytes: three little-endian 32-bit integers.
    virtual void sendUpdatePeers(const std::vector<std::uint8_t>& bytes) = 0;
    // The app went to the background / came back.
    virtual void sendPause() = 0;
    virtual void sendResume() = 0;

    virtual State state() const = 0;
    virtual const std::string& userName() const = 0;
    virtual const std::string& roomId() const = 0;

    // Advances the network without waiting and delivers what arrived since the last call.
    virtual void poll() = 0;
};

}  // namespace engine
