// The Ludo match link.
#pragma once

#include "matchlink/MatchLink.h"

class Listener;

// Match link of the Ludo screen ("GameScene"): Ludo server entry and settings, the second
// API address as "DOMAIN", the online-friend join, the "DICE_ROLL" booster rule and the
// turn-start message.
class roomlink : public MatchLink {
  public:
    Listener* listen = nullptr;

    roomlink();
    void Awake() override;

    // The local seat's turn has started on this device.
    void recievedTurn();

    Settings settings() const override;
    const nlohmann::json& serverEntry() const override;
    std::string domain() const override;
    bool joinsFriendRoomOnConnect() const override { return true; }
    std::optional<std::string> gameIdOnJoin(const std::string& roomId) const override;
    bool gameIdOnSubscribe() const override { return false; }
    void logRoomCreated(int code) override;
    void logJoined() override;

  protected:
    void boosterMessage(const MatchMessage& m) override;
};
