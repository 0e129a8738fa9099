// The callback receiver of a match link: acts on the room client's connection and room
// results, hands room chat to the event hub, and runs the 8-second recovery check that
// shows the drop panel and recovers a dropped session. `Listener` (Ludo) and `Listen`
// (Snakes & Ladders) add what only one game does.
#pragma once

#include "platform/Behaviour.h"
#include "platform/RoomClient.h"

class MatchLink;

// Shared part of both receivers; lives on the link's object.
class MatchReceiver : public engine::Behaviour, public engine::RoomListener {
  public:
    static constexpr double kRecoveryInterval = 8;
    static constexpr double kSessionExpirySeconds = 120;

    bool tempConnectionError = false;
    engine::GameObject* GameID = nullptr;

    MatchReceiver();
    ~MatchReceiver() override;

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    MatchLink* link() const { return link_; }

    // Room client callbacks.
    void onConnectDone(int code) override;
    void onCreateRoomDone(int code, const engine::RoomData& room) override;
    void onJoinRoomDone(int code, const engine::RoomData& room) override;
    void onSubscribeRoomDone(int code, const std::string& roomId) override;
    void onChatReceived(const engine::RoomChat& chat) override;
    void onUpdatePeersReceived(const std::vector<std::uint8_t>& bytes) override;

    // One tick of the recovery check.
    void recoveryCheck();
    bool sessionExpiryPending() const;

  protected:
    virtual void onSessionExpired() {}
    void setGameId(const std::string& text);

  private:
    void stopListening();

    MatchLink* link_ = nullptr;
    engine::TimerId recoveryTimer_ = 0;
    engine::TimerId expiryTimer_ = 0;
};
