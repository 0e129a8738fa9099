// What the room client reports: connection results, room results, chat, binary peer
// updates and member notices. Every callback runs on the main thread from the client's
// poll(), once per frame for everything that arrived since the last one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/RoomProperties.h"

namespace engine {

// Result codes shared by every room operation.
namespace RoomCode {
inline constexpr int Success = 0;
inline constexpr int Refused = 1;   // bad key, token or user; not allowed
inline constexpr int NotFound = 2;  // no such room / nothing matches / session gone
inline constexpr int BadRequest = 4;
inline constexpr int ConnectionError = 5;  // server unreachable or its checks unavailable
inline constexpr int Full = 6;
inline constexpr int Recovered = 8;        // a dropped session is back, with its room
inline constexpr int RecoverableDrop = 9;  // the socket dropped; the session can be recovered
inline constexpr int TooManyRequests = 10;
}  // namespace RoomCode

// A room as the server describes it in its results.
struct RoomData {
    std::string id;
    std::string name;
    std::string owner;
    int maxUsers = 0;
    RoomProperties properties;
    std::vector<std::string> members;
};

// One room chat text. `sender` is the verified user id of a member, or the reserved server
// sender for the messages the game itself sends.
struct RoomChat {
    std::string room;
    std::string sender;
    std::string text;
};

// Receives the room client's callbacks; every one has a do-nothing default.
class RoomListener {
  public:
    virtual ~RoomListener() = default;

    virtual void onConnectDone(int /*code*/) {}
    virtual void onDisconnectDone(int /*code*/) {}
    virtual void onCreateRoomDone(int /*code*/, const RoomData& /*room*/) {}
    virtual void onJoinRoomDone(int /*code*/, const RoomData& /*room*/) {}
    virtual void onSubscribeRoomDone(int /*code*/, const std::string& /*roomId*/) {}
    virtual void onLeaveRoomDone(int /*code*/, const std::string& /*roomId*/) {}
    virtual void onChatReceived(const RoomChat& /*chat*/) {}
    // 12 bytes of three little-endian integers, then the sender's id in UTF-16LE.
    virtual void onUpdatePeersReceived(const std::vector<std::uint8_t>& /*bytes*/) {}
    virtual void onUserPaused(const std::string& /*room*/, const std::string& /*user*/,
                              const std::string& /*reason*/) {}
    virtual void onUserResumed(const std::string& /*room*/, const std::string& /*user*/,
                               const std::string& /*reason*/) {}
    virtual void onUserJoinedRoom(const std::string& /*room*/, const std::string& /*user*/) {}
    virtual void onUserLeftRoom(const std::string& /*room*/, const std::string& /*user*/) {}
    virtual void onRoomClosed(const std::string& /*room*/) {}
    // A request without a result of its own failed (chat, pause, binary update...).
    virtual void onRequestFailed(int /*code*/, const std::string& /*reason*/) {}
};

}  // namespace engine
