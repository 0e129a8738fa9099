// The leaderboard's cells: the three fixed cells of the first places and the rows from the
// fourth place on, each filled from one element of a leaderboard reply.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Math.h"

// A place as the rows show it: "4th", "5th", ... "21st", "22nd", "23rd", "111th".
std::string leaderPlace(int place);

// One leaderboard cell. Labels are found by name below the cell, so a row can fill itself
// the moment it is made from its template.
class LeaderBoardCell : public engine::Behaviour {
  public:
    // Today's places 1 to 3: the prize is item 0, 1 or 2 of the session's prize list; only
    // the first place shows the date.
    void FirstCell(const nlohmann::json& node);
    void SecondCell(const nlohmann::json& node);
    void ThirdCell(const nlohmann::json& node);
    // Today's place `position` (from 4 on).
    void init(int position, const nlohmann::json& node);
    // A row of the winners' board, which carries its own prize and date.
    void init(const nlohmann::json& node);

  private:
    void today(const nlohmann::json& node, std::size_t prizeIndex);
    void date(const nlohmann::json& node);
};

// Marks the cell of the first place; holds the object that shows its date.
class FirstLeaderBoardCell : public engine::Behaviour {
  public:
    void Awake() override { TimeCell = ref("TimeCell"); }
    engine::GameObject* TimeCell = nullptr;
};

// The line under the leaderboard's tabs, tinted by the chosen tab.
class LeaderBoardSelection : public engine::Behaviour {
  public:
    LeaderBoardSelection();
    void Awake() override;
    // 1: today's tab; anything else: the winners' tab.
    void SelectType(int i);

    engine::GameObject* BaseLine = nullptr;
    engine::Color TodayColor{255, 252, 0, 255};
    engine::Color WinnerColor{255, 158, 1, 255};
};
