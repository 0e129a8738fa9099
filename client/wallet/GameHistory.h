// The game history panel: two tabs, Ludo and Snakes & Ladders matches, both drawn with the
// same row.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "wallet/HistoryList.h"

// Controller of the lobby's game history panel ("GameHistoryPanel").
class GameHistory : public engine::Behaviour {
  public:
    GameHistory();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void LudoHistoryAction();
    void SnakeHistoryAction();
    void backAction();

    engine::GameObject* CloseBtn = nullptr;
    engine::GameObject* LudoBtn = nullptr;
    engine::GameObject* SnakeBtn = nullptr;
    engine::GameObject* NoRecord = nullptr;
    engine::GameObject* loading = nullptr;
    engine::GameObject* Container = nullptr;
    std::string Ludo_cell;

  private:
    void onReply(bool status, const std::string& reply);
    HistoryList list_;
};
