// RoomGame: how a game (a referee, or the plain chat room) plugs into kelvora-room.
//
// README
// - One RoomGame object exists per room. It is made by the factory registered under the
//   name given to `kelvora-room --game NAME` ("ludo", "snakes"; "chat" is the built-in plain
//   chat room used when no referee is registered under that name).
// - A game is a folder games/<name>/ (server/room/README.md): server/room/CMakeLists.txt
//   globs its *.cpp (except tests/ and bench/) into the kelvora_room_games library, which the
//   executable links as a whole archive, so a static registration is never dropped. Includes
//   are qualified by their folder from server/room/:
//       #include "plugin/RoomGame.h"
//       KELVORA_REGISTER_ROOM_GAME(ludo, [](kelvora::room::RoomContext& ctx) {
//           return std::make_unique<LudoGame>(ctx);
//       });
//   A game played on the shared match machinery registers with KELVORA_REGISTER_MATCH_GAME
//   (match/MatchGame.h) instead, which adds the machinery's own start hook.
//   Tests in <folder>/tests/*_test.cpp become one test target room_<Name>_test per file,
//   linked with kelvora_room_testing; <folder>/bench/*_bench.cpp become Google Benchmark
//   executables room_<name>_bench.
// - Threading: the server runs one event loop thread. Every RoomGame call, timer callback and
//   API reply runs on it, one at a time: no locks. Never block in a callback.
// - Lifetime: the game lives until the room closes: closeRoom(), or 30 s (a setting) after
//   the room was left empty with no seat held. Timers and API callbacks of a closed room are
//   dropped, never called, so callbacks may capture `this`. closeRoom() may be called from inside
//   any callback; the game is destroyed after that callback returns.
// - Texts reaching onMessage are screened: a JSON object with a client match tag, identity
//   fields ("PLAYER_ID", "PLAYER", "PLAYER_NAME") already overwritten with the sender's
//   verified id; or plain text (not JSON). Texts with server tags never arrive here.
// - Stopping and starting: onServerStopping() is called on SIGTERM; a start hook registered
//   with KELVORA_REGISTER_ROOM_GAME_START(ludo, [](ServerContext& server) {...}) runs when a
//   server of that game starts (a place to settle what a killed earlier run left open).
// - Process-wide state: none. What a game shares between its rooms (a settler, a log) lives
//   in the server: ServerContext::shared() and RoomContext::shared() give the same objects.
// - Anything the game sends with sendToRoom/sendToMember reaches the clients from the
//   reserved sender kServerSender ("#server"); relayChat() sends as a member.
// Stable interface: only additive changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace kelvora::room {

// Sender name of every message the server itself sends; no user id can take it.
inline constexpr std::string_view kServerSender = "#server";

// Room properties; every value kept as text (integers as decimal).
using Properties = std::map<std::string, std::string>;

// What the account service told us about a member when it verified the token.
struct Account {
    std::string user_id;
    std::string name;
    std::string image;
    long long coin = 0;
    long long played = 0;  // finished matches of this game
    long long won = 0;
};

// The fixed description of a room.
struct RoomDescription {
    std::string id;  // 8-character table code
    std::string name;
    std::string owner;
    int max_users = 0;
    Properties properties;
};

// Why a member left a room.
enum class LeaveReason {
    Left,          // left the room or joined another one
    Disconnected,  // ended the session on purpose
    Expired,       // dropped and not recovered within the allowance
    Replaced,      // the same user connected again elsewhere
};

// One screened text a member sent to the room.
struct ClientMessage {
    const Account& sender;               // verified sender
    std::string text;                    // screened text (what relayChat should pass on)
    std::string tag;                     // "TAG" of a match message; empty for plain text
    const nlohmann::ordered_json* json;  // the parsed object; nullptr for plain text
};

// Reply of an internal API operation.
struct ApiReply {
    bool transport_ok = false;  // false: no HTTP reply (unreachable, timeout, not JSON)
    std::string status;         // "OK", "LOW_BALANCE", ...
    std::string message;
    nlohmann::json data;  // the reply's "data" object (values are strings)
    bool ok() const { return transport_ok && status == "OK"; }
};

// Form fields of an internal API request, after "TAG" and "server_key" (added for you).
using ApiFields = std::vector<std::pair<std::string, std::string>>;

using TimerId = std::uint64_t;

// What a game shares between the rooms of one server, such as what its start hook set up: one
// object of each type, made with its default constructor on first use. The server owns them,
// so they last as long as the server does; like everything else, only touched on the event loop.
class ServerShared {
  public:
    template <typename T>
    T& get() {
        auto& slot = items_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

  private:
    std::map<std::type_index, std::shared_ptr<void>> items_;
};

// The room as a game sees it: members, delivery, timers, the API and closing.
class RoomContext {
  public:
    virtual ~RoomContext() = default;

    virtual const RoomDescription& room() const = 0;
    virtual const std::string& gameName() const = 0;  // the --game name
    virtual const nlohmann::json& settings()
        const = 0;  // "games"."<name>" of the server config, or {}
    virtual std::vector<std::string> members() const = 0;             // user ids in join order
    virtual const Account* account(std::string_view user) const = 0;  // nullptr: not a member
    virtual bool isConnected(std::string_view user) const = 0;        // false while dropped

    // Chat from kServerSender to every subscriber of the room / to one member (if subscribed).
    virtual void sendToRoom(std::string text) = 0;
    virtual void sendToMember(std::string_view user, std::string text) = 0;
    // Chat from a member to every subscriber, the sender included (echo of chat and emoji).
    virtual void relayChat(std::string_view from_user, std::string text) = 0;

    // One-shot timer on the event loop; cancelling an expired or unknown id does nothing.
    virtual TimerId setTimer(std::chrono::milliseconds after, std::function<void()> fn) = 0;
    virtual void cancelTimer(TimerId id) = 0;

    // Internal API operation against the server's own configured API address.
    virtual void callApi(std::string tag, ApiFields fields,
                         std::function<void(const ApiReply&)> done) = 0;

    // false: no one else can join (the match started); the room stays until closed.
    virtual void setJoinable(bool joinable) = 0;
    // Removes one member (its session stays connected, in no room).
    virtual void removeMember(std::string_view user) = 0;
    // Ends the room: members get "room_closed" and are in no room afterwards.
    virtual void closeRoom() = 0;

    // A fresh match id "<game>-<random hex>", unique for this server process.
    virtual std::string newMatchId() = 0;
    // One line to the server log, prefixed with the room id.
    virtual void log(std::string_view line) = 0;
    // What the game shares between the rooms of this server (ServerContext::shared() too).
    virtual ServerShared& shared() = 0;
    // Runs `then(true)` once this server may book money for the room: in a cluster whose other
    // nodes could have taken the room over, only after checking that it is still this node's
    // (held while that cannot be checked); `then(false)` when another node has it now. Runs on
    // the event loop, also after the room closed. Alone, at once with true.
    virtual void confirmHome(std::function<void(bool home)> then) { then(true); }
};

// A game running in one room. Every hook has an empty default.
class RoomGame {
  public:
    virtual ~RoomGame() = default;

    // Asked before a member joins; false refuses the join with "full" (code 6).
    virtual bool acceptsMember(const Account& /*account*/) { return true; }
    virtual void onMemberJoined(const Account& /*account*/) {}
    virtual void onMemberSubscribed(std::string_view /*user*/) {}
    virtual void onMemberLeft(std::string_view /*user*/, LeaveReason /*why*/) {}
    virtual void onMemberPaused(std::string_view /*user*/) {}   // app went to the background
    virtual void onMemberResumed(std::string_view /*user*/) {}  // app came back
    virtual void onMemberDropped(std::string_view /*user*/) {}  // connection lost, recovery pending
    virtual void onMemberRecovered(std::string_view /*user*/) {}  // recovered within the allowance
    virtual void onMessage(const ClientMessage& /*message*/) {}
    // The server was asked to stop (SIGTERM): settle what must not be lost (refunds, say) with
    // callApi now; the server waits a few seconds for API calls in flight, then exits.
    virtual void onServerStopping() {}
    // The whole state of the game as JSON, so a room on another server can go on from it
    // (restore()); null while there is nothing another server could go on from. The server
    // asks after every hook, timer and API answer. Default: never restorable.
    virtual nlohmann::json snapshot() const { return nullptr; }
    // False: snapshot() never gives anything, and the server does not ask.
    virtual bool restorable() const { return false; }
    // Called on a fresh game instead of any member joining: takes over the state snapshot()
    // wrote (the room's members are back, all of them dropped). False: it cannot; the room
    // is then closed.
    virtual bool restore(const nlohmann::json& /*snapshot*/) { return false; }
};

using RoomGameFactory = std::function<std::unique_ptr<RoomGame>(RoomContext&)>;

// The server as a game sees it outside any room: for work at start-up, such as settling
// matches an earlier run of the server left unfinished. Valid while the server runs; its
// callbacks run on the event loop like everything else.
class ServerContext {
  public:
    virtual ~ServerContext() = default;
    virtual const std::string& gameName() const = 0;
    virtual const nlohmann::json& settings() const = 0;  // same as RoomContext::settings()
    virtual void callApi(std::string tag, ApiFields fields,
                         std::function<void(const ApiReply&)> done) = 0;
    virtual TimerId setTimer(std::chrono::milliseconds after, std::function<void()> fn) = 0;
    virtual void log(std::string_view line) = 0;
    virtual ServerShared& shared() = 0;  // the same objects its rooms get
};

// Runs once on the event loop when a server of that game starts, before it takes clients'
// requests into rooms.
using ServerStartHook = std::function<void(ServerContext&)>;

// Games by name; filled by KELVORA_REGISTER_ROOM_GAME before main() runs.
class GameRegistry {
  public:
    static bool add(std::string name, RoomGameFactory factory);
    static const RoomGameFactory* find(std::string_view name);
    static std::vector<std::string> names();
    static bool addStartHook(std::string name, ServerStartHook hook);
    static std::vector<ServerStartHook> startHooks(std::string_view name);
};

}  // namespace kelvora::room

#define KELVORA_REGISTER_ROOM_GAME(name, factory)           \
    static const bool kelvora_room_game_registered_##name = \
        ::kelvora::room::GameRegistry::add(#name, factory)

#define KELVORA_REGISTER_ROOM_GAME_START(name, hook)              \
    static const bool kelvora_room_game_start_registered_##name = \
        ::kelvora::room::GameRegistry::addStartHook(#name, hook)
