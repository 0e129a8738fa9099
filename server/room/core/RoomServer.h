// RoomServer: the protocol core of a room server. It owns sessions and rooms, answers every
// request of a connection and runs the rooms' games. Network-free: sockets reach it through
// Connection/ConnectionHandler, time through EventLoop, the account service through ApiClient.
// A server with several event loops has one RoomServer per loop, sharing a ServerDirectory:
// a room lives on the loop that made it, and a session's connection moves to its room's loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/ClusterLink.h"
#include "core/Connection.h"
#include "core/Protocol.h"
#include "core/RoomDirectory.h"
#include "core/RoomServerSettings.h"
#include "core/ServerDirectory.h"
#include "core/ServerServices.h"
#include "core/Session.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

class ApiClient;
class EventLoop;

class RoomServer : public ConnectionHandler {
  public:
    using Clock = std::chrono::steady_clock;
    using Json = nlohmann::json;
    using Object = protocol::Object;

    // Without a directory the server is the only loop of its process.
    RoomServer(RoomServerSettings settings, EventLoop& loop, ApiClient& api,
               RoomGameFactory factory, ServerDirectory* directory = nullptr,
               std::size_t loop_index = 0);
    ~RoomServer() override;

    void onOpen(Connection& connection) override;
    void onText(Connection& connection, std::string text) override;
    void onBinary(Connection& connection, std::string bytes) override;
    void onClosed(Connection& connection) override;

    // Used by rooms.
    const RoomServerSettings& settings() const { return settings_; }
    EventLoop& loop() { return loop_; }
    ApiClient& api() { return api_; }
    ServerShared& shared() { return shared_; }
    void deliver(Session& session, const SharedText& frame, bool binary);
    void roomChanged(Room& room);
    // Takes a session out of its room; tells the game why unless `why` is empty.
    void removeFromRoom(Session& session, std::optional<LeaveReason> why);
    void closeRoom(Room& room);

    // Runs a game's start hooks; tells every room's game that the server is stopping.
    void runStartHooks(const std::vector<ServerStartHook>& hooks);
    void serverStopping();
    // On this loop: the session of `secret` was replaced by a newer one on another loop.
    void endReplaced(const std::string& secret);

    struct Stats {
        std::size_t connections = 0;
        std::size_t sessions = 0;
        std::size_t rooms = 0;
    };
    Stats stats() const;

    // One node of a cluster (core/ClusterLink.h); set before any client arrives.
    void setCluster(ClusterLink* cluster) { cluster_ = cluster; }
    ClusterLink* cluster() const { return cluster_; }
    std::size_t loopIndex() const { return index_; }
    // Takeover (RoomServerRestore.cpp): the room as another node writes it for the others, a
    // room restored here from that, and a room of this loop another node has taken over.
    nlohmann::json roomSnapshot(const Room& room, nlohmann::json game) const;
    void restoreRoom(const nlohmann::json& snapshot);
    void roomTakenOver(const std::string& id);
    // Rooms waiting to hear whether they may book their money (a stopping server waits too).
    std::size_t homeChecksPending() const { return home_checks_; }
    void homeCheck(int delta) { home_checks_ += delta; }
    // Home side: a client of another node arrives with its session (none for a recovery);
    // `request` is handled first, as if it had come in here.
    void adoptRelayed(Connection& connection, const Account* account, const std::string& secret,
                      const std::string& request);
    // Edge side: what the home node sends a relayed client (-1: a text, -2: binary, else
    // closed with that code).
    void relayedOut(std::uint64_t connection_id, int kind, std::string payload);
    // Home side: the edge takes a relayed client back (its next request belongs elsewhere); the
    // session leaves its room here and is returned (none when it has none any more).
    std::optional<std::pair<Account, std::string>> handBackRelayed(Connection& connection);
    // Edge side: the node that served a relayed client gave its session back; the request that
    // waited for it is placed now.
    void relayedBack(std::uint64_t connection_id, const Account* account,
                     const std::string& secret);

  private:
    struct ConnState {
        Connection* connection = nullptr;
        Session* session = nullptr;
        bool verifying = false;
        double tokens = 0;
        Clock::time_point last_frame{};
        int refused_in_row = 0;
        TimerId deadline = 0;
        int moves = 0;  // loops the request in hand has been moved through
        // Cluster: the node serving this client from now on (empty: this one); while a
        // lookup is out the next frames wait here, and the request is then placed.
        std::string relay_node;
        bool asking = false;
        bool placed = false;
        std::deque<std::pair<bool, std::string>> held;
        // A relayed client's request bound for another node: that node and the request, kept
        // while the node serving it now gives the session back.
        std::string reroute_node;
        Json reroute;
    };
    // A connection on its way to another loop, with its session and the request that moves it.
    struct Moving {
        double tokens = 0;
        Clock::time_point last_frame{};
        int refused_in_row = 0;
        std::unique_ptr<Session> session;
        Json request;
        int moves = 0;
        // Frames that came in behind the request while it waited; handled after it.
        std::deque<std::pair<bool, std::string>> held;
    };
    // A request moves a connection at most this often (a room that moved on meanwhile).
    static constexpr int kMaxMoves = 3;

    void startDeadline(ConnState& st);
    // Hands the connection (with its session) to `loop`, where `req` is handled again.
    void moveConnection(ConnState& st, std::size_t loop, const Json& req);
    void arrive(Connection& connection, Moving& moving);
    bool mayMove(const ConnState& st) const { return st.moves < kMaxMoves; }
    // Cluster (RoomServerCluster.cpp): whether the request waits for the cluster's answer of
    // where it is served; it is then relayed there or handled here again.
    bool askCluster(ConnState& st, const Json& req, std::function<void(ClusterLink::Where)> lookup);
    void relayTo(ConnState& st, const std::string& node, const Json& req);
    // Takes the session out of its room and this node's directory, for another node to hold.
    std::optional<std::pair<Account, std::string>> releaseSession(ConnState& st);
    // A session another node handed over, placed in this node's directory.
    std::unique_ptr<Session> placeHandedSession(const Account& account, const std::string& secret);
    using Lookup = std::function<void(ClusterLink::Where)>;
    Lookup placingLookup(const Json& req);
    // Edge side: a relayed client's request that may be served by another node than the one
    // serving it now; the frames behind it wait for the answer.
    bool reroute(ConnState& st, const std::string& frame);
    void takeFrame(ConnState& st, bool binary, std::string frame);
    // Hands the frames held behind a request on, in order, until one waits again.
    void replayHeld(std::uint64_t connection_id);

    ConnState* state(std::uint64_t connection_id);
    // Token bucket per connection; a refused frame is answered with its own seq.
    bool admitFrame(ConnState& st, const Json& req);
    void send(ConnState& st, const Object& frame);
    void reply(ConnState& st, const Json& req, Object frame);
    void error(ConnState& st, const Json& req, int code, const char* reason);
    void handle(ConnState& st, const Json& req);

    // Sessions (RoomServer.cpp).
    void opConnect(ConnState& st, const Json& req);
    void finishConnect(std::uint64_t connection_id, const Json& req, const std::string& user,
                       const ApiReply& reply);
    void opRecover(ConnState& st, const Json& req);
    void opDisconnect(ConnState& st, const Json& req);
    void dropSession(Session& session);
    // Starts the recovery allowance of a session without a connection.
    void expireLater(Session& session);
    void endSession(Session& session, LeaveReason why);
    void detach(Session& session);

    // Rooms (RoomServerRooms.cpp).
    void opCreate(ConnState& st, Session& session, const Json& req);
    void opJoin(ConnState& st, Session& session, const Json& req);
    void opJoinProperties(ConnState& st, Session& session, const Json& req);
    void opSubscribe(ConnState& st, Session& session, const Json& req);
    void opLeave(ConnState& st, Session& session, const Json& req);
    void opChat(ConnState& st, Session& session, const Json& req);
    void opPause(ConnState& st, Session& session, const Json& req, bool paused);
    void binaryUpdate(ConnState& st, Session& session, const std::string& bytes);
    void joinRoom(ConnState& st, Session& session, Room& room, const Json& req);
    void holdSeat(Room& room, const std::string& user);
    void scheduleReap(Room& room);
    void destroyRoom(const std::string& id);
    Object roomResult(const char* op, Room& room) const;
    Object memberEvent(const char* op, const Room& room, const std::string& user) const;

    RoomServerSettings settings_;
    std::unique_ptr<ServerDirectory> own_directory_;  // when the only loop
    ServerDirectory& directory_;
    std::size_t index_;
    EventLoop& loop_;
    ApiClient& api_;
    RoomGameFactory factory_;
    ServerShared shared_;  // outlives the rooms' games
    RoomDirectory rooms_{directory_, index_};
    std::unordered_map<std::uint64_t, ConnState> connections_;
    std::unordered_map<std::string, std::unique_ptr<Session>> sessions_;  // by secret
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ServerServices services_{*this};
    ClusterLink* cluster_ = nullptr;
    std::size_t home_checks_ = 0;
};

}  // namespace kelvora::room
