// Room: one room's members, seat holds and game, and the RoomContext its game sees.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Connection.h"
#include "core/Session.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

class RoomServer;

class Room final : public RoomContext {
  public:
    using Clock = std::chrono::steady_clock;

    Room(RoomServer& server, RoomDescription description, std::uint64_t seq, bool public_table,
         std::string bucket_key);
    ~Room() override;
    void startGame(const RoomGameFactory& factory);

    // Membership, driven by the server.
    std::uint64_t seq() const { return seq_; }
    bool isPublicTable() const { return public_table_; }
    const std::string& bucketKey() const { return bucket_key_; }
    bool isClosing() const { return closing_; }
    bool isJoinable() const { return joinable_ && !closing_; }
    bool isEmpty() const { return members_.empty() && holds_.empty(); }
    bool isMember(const Session& session) const;
    const std::vector<Session*>& memberSessions() const { return members_; }
    int freeSeatsFor(const std::string& user);  // counts other users' live holds
    bool hasFreeSeat() { return freeSeatsFor(std::string()) > 0; }
    void hold(const std::string& user, Clock::time_point until);
    void dropExpiredHolds();
    void addMember(Session& session);
    void eraseMember(Session& session);
    // To every subscribed member (except `except`).
    void broadcast(const SharedText& text, const Session* except = nullptr, bool binary = false);
    void markClosing() { closing_ = true; }
    TimerId reap_timer = 0;

    // Calls a game hook unless the room is closing; a throwing game is logged, not fatal.
    template <typename F>
    void hook(F&& f) {
        if (closing_ || !game_) return;
        try {
            f(*game_);
        } catch (const std::exception& e) {
            log(std::string("game error: ") + e.what());
        }
        noteChanged();
    }
    void cancelGameTimers();

    // Takeover (core/RoomServerRestore.cpp). The game's state may have changed: it is written
    // for the other nodes once the loop is done with what it is doing now.
    void noteChanged();
    // Hands the game the state of this room on another node (RoomGame::restore).
    bool restoreGame(const nlohmann::json& snapshot);
    // Another node has the room now: nothing of it is written or released from here any more.
    void forgetSnapshot() { written_ = false; }

    // RoomContext
    const RoomDescription& room() const override { return description_; }
    const std::string& gameName() const override;
    const nlohmann::json& settings() const override;
    std::vector<std::string> members() const override;
    const Account* account(std::string_view user) const override;
    bool isConnected(std::string_view user) const override;
    void sendToRoom(std::string text) override;
    void sendToMember(std::string_view user, std::string text) override;
    void relayChat(std::string_view from_user, std::string text) override;
    TimerId setTimer(std::chrono::milliseconds after, std::function<void()> fn) override;
    void cancelTimer(TimerId id) override;
    void callApi(std::string tag, ApiFields fields,
                 std::function<void(const ApiReply&)> done) override;
    void setJoinable(bool joinable) override;
    void removeMember(std::string_view user) override;
    void closeRoom() override;
    std::string newMatchId() override;
    void log(std::string_view line) override;
    ServerShared& shared() override;
    void confirmHome(std::function<void(bool home)> then) override;

  private:
    void writeSnapshot();

    Session* memberByUser(std::string_view user) const;
    SharedText chatEvent(std::string_view sender, std::string_view text) const;

    RoomServer& server_;
    RoomDescription description_;
    std::uint64_t seq_;
    bool public_table_;
    std::string bucket_key_;
    bool joinable_ = true;
    bool closing_ = false;
    std::vector<Session*> members_;
    std::map<std::string, Clock::time_point> holds_;
    std::set<TimerId> game_timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<RoomGame> game_;
    // Takeover: a write is queued on the loop; the last state written; whether Redis has it.
    bool snapshot_queued_ = false;
    std::string last_snapshot_;
    std::string snapshot_match_;  // the match of the state written
    bool written_ = false;
};

}  // namespace kelvora::room
