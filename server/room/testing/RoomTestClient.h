// RoomTestClient: a small blocking client of the room protocol for tests, scripted players
// and tools. Each client runs its socket on its own background thread; calls block with a
// timeout and never throw on network errors.
//
// Incoming text frames are parsed JSON objects kept in arrival order. `request` waits for
// the result carrying the request's "seq"; `waitFor` takes the first kept frame matching a
// predicate (leaving the others for later waits), waiting up to the timeout.
// Stable interface: only additive changes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace kelvora::room::testing {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// One incoming frame.
struct Frame {
    bool binary = false;
    std::string data;  // raw payload
    Json json;         // parsed text frame (discarded/null for binary or bad JSON)
};

// A room-protocol client with blocking calls.
class RoomTestClient {
  public:
    RoomTestClient(std::string host, unsigned short port);
    ~RoomTestClient();
    RoomTestClient(const RoomTestClient&) = delete;
    RoomTestClient& operator=(const RoomTestClient&) = delete;

    // Opens the WebSocket (closing any open one first). False when it could not.
    bool open(std::chrono::milliseconds timeout = 5s);
    // Drops the socket without a "disconnect" (what a lost network looks like to the server).
    void drop();
    // True while the socket is open (false after the server closed it).
    bool isOpen() const;
    // WebSocket close code the server sent, or 0.
    int closeCode() const;

    void sendText(const std::string& text);
    void sendBinary(const std::string& bytes);
    // Sends `req` with the next "seq" and waits for the frame carrying that "seq"
    // (result or error). A null Json on timeout.
    Json request(Json req, std::chrono::milliseconds timeout = 5s);

    // Session: open if needed, then connect/recover; return the result "code" (-1: no answer).
    int connect(const std::string& user, const std::string& token, const std::string& app_key = "");
    int recover();  // opens a new socket and recovers the stored session
    int disconnect();
    const std::string& session() const { return session_; }
    const std::string& user() const { return user_; }

    // Rooms: return the whole result object (null on timeout).
    Json create(const std::string& name, const std::string& owner, int max_users,
                const Json& properties);
    Json join(const std::string& room);
    Json joinProperties(const Json& properties);
    Json subscribe(const std::string& room);
    // create-or-join as a match link does: join_properties, else create + join; then subscribe.
    // Returns the room id or "" on failure.
    std::string findOrCreate(const std::string& name, int max_users, const Json& properties);

    void chat(const std::string& text);
    void pause();
    void resume();

    // First kept text frame satisfying `match` (removed from the kept ones), or nullopt.
    std::optional<Json> waitFor(const std::function<bool(const Json&)>& match,
                                std::chrono::milliseconds timeout = 5s);
    // First "chat" event with this sender (empty: any) whose text contains `contains`.
    std::optional<Json> waitChat(const std::string& sender, const std::string& contains = "",
                                 std::chrono::milliseconds timeout = 5s);
    // First kept binary frame.
    std::optional<std::string> waitBinary(std::chrono::milliseconds timeout = 5s);
    // True if no frame matching `match` arrives within `quiet`.
    bool nothing(const std::function<bool(const Json&)>& match,
                 std::chrono::milliseconds quiet = 300ms);
    // Removes and returns every kept frame.
    std::deque<Frame> drain();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string session_;
    std::string user_;
    long long seq_ = 0;
};

}  // namespace kelvora::room::testing
