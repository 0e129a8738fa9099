// The Snakes & Ladders game panel of the lobby: a sliding row of three game cards (one on
// one, friends, practice) with arrows and position dots, the server's card captions, and
// the way back.
#pragma once

#include <cstdint>
#include <vector>

#include "lobby/GameButtonType.h"
#include "platform/Behaviour.h"

// Sits on the Snakes & Ladders game panel; a tap on a card runs the panel's mode action
// (SnakeLobi). Only the card that leaves the middle and the card that enters it move.
class SnakeLobbi : public engine::Behaviour {
  public:
    static constexpr double kGlideSeconds = 1.0;
    static constexpr double kArrowPause = 1.05;

    SnakeLobbi();
    void Awake() override;
    void OnEnable() override;

    void LeftClick();
    void RightClick();
    // Hides the panel: the lobby is what lies under it.
    void Close();
    // The card in the middle slot; nullptr when there is none.
    engine::GameObject* middleCard() const;

    engine::GameObject* LeftBtn = nullptr;
    engine::GameObject* RightBtn = nullptr;
    std::vector<engine::GameObject*> Indicator;
    engine::GameObject* Left = nullptr;
    engine::GameObject* Mid = nullptr;
    engine::GameObject* Rignt = nullptr;
    engine::GameObject* OneOnOne = nullptr;
    engine::GameObject* friends = nullptr;
    engine::GameObject* practice = nullptr;
    // The cards with their slots; this row counts them -1 left, 0 middle, 1 right.
    std::vector<GameButtonType> GameButton;
    engine::GameObject* SnakePanel = nullptr;
    engine::GameObject* online = nullptr;
    engine::GameObject* friend_ = nullptr;
    engine::GameObject* offline = nullptr;

  private:
    // Moves the middle card out towards `away` (-1 left, 1 right) and the next card in from
    // the other side.
    void slide(int away);
    engine::GameObject* slotPosition(int slot) const;
    void selectDot(std::size_t card);
    void setArrows(bool on);
};
