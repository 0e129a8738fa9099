// The Snakes & Ladders match link.
#pragma once

#include "matchlink/MatchLink.h"

class Listen;

// Match link of the Snakes & Ladders screen ("SnakeGame"): its server entry and settings,
// the API endpoint as "DOMAIN", the "BOOSTER_WALLET" booster rule, the booster request
// without a player, and booster values that also stop the local seat's dice.
class roomlin : public MatchLink {
  public:
    Listen* listen = nullptr;
    engine::GameObject* currentPlayer = nullptr;

    roomlin();
    void Awake() override;

    // The match screen's booster action.
    void BoosterRequest();
    void sendBoosterNumber(const std::string& buttonName) override;

    Settings settings() const override;
    const nlohmann::json& serverEntry() const override;
    std::string domain() const override;
    bool joinsFriendRoomOnConnect() const override { return false; }
    std::optional<std::string> gameIdOnJoin(const std::string& roomId) const override;
    bool gameIdOnSubscribe() const override { return true; }
    void logChat(const std::string& sender, const std::string& text) override;

  protected:
    void boosterMessage(const MatchMessage& m) override;
};
