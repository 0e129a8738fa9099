// The lobby's leaderboard panel: today's standings and the board of winners, the first
// three places in fixed cells and the rest as rows, with a countdown to the day's end.
#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "wallet/HistoryList.h"

// Controller of the lobby's leaderboard panel ("LeaderBoard").
class LeaderBoard : public engine::Behaviour {
  public:
    LeaderBoard();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void todayContent();
    void leaderBoardData();
    void backToLobby();

    engine::GameObject* LeaderBoardTime = nullptr;
    engine::GameObject* Container = nullptr;
    std::string cell;
    engine::GameObject* Loading = nullptr;
    engine::GameObject* TodayList = nullptr;
    engine::GameObject* WinnerList = nullptr;
    engine::GameObject* FirstCell = nullptr;
    engine::GameObject* SecondCell = nullptr;
    engine::GameObject* ThirdCell = nullptr;
    std::vector<engine::GameObject*> cellArray;

  private:
    enum class Tab { Today, Winners };
    void open(Tab tab);
    void onReply(Tab tab, bool status, const std::string& reply);
    void clearRows();
    void hideFixedCells();
    void tintTabs(float today, float winners);
    engine::Routine countdown();

    HistoryList list_;
};
