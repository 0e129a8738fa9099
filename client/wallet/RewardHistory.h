// The reward history panel: the rewards the player has received, as the server lists them.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "wallet/HistoryList.h"

// Controller of the lobby's reward history panel ("RewardHistory").
class RewardHistory : public engine::Behaviour {
  public:
    RewardHistory();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void backToLobby();

    engine::GameObject* Container = nullptr;
    std::string cell;

  private:
    void onReply(bool status, const std::string& reply);
    HistoryList list_;
};
