// The Ludo game panel of the lobby: a sliding row of three game cards (practice, one-on-one,
// friends) moved by two arrows with position dots under it, the four-player card beside the
// row, the server's card captions, and the way back to the lobby.
#pragma once

#include <vector>

#include "lobby/GameButtonType.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"

// Sits on the Ludo game panel; the cards themselves call the lobby's mode actions.
class LudoLobbi : public engine::Behaviour {
  public:
    // How long a card glides to its next slot, and when the arrow comes back.
    static constexpr double kGlideSeconds = 1.0;
    static constexpr double kArrowBackSeconds = 1.05;

    LudoLobbi();
    void Awake() override;
    void OnEnable() override;

    // Every card moves one slot left; the leftmost one jumps to the right end.
    void LeftClick();
    // Every card moves one slot right; the rightmost one jumps to the left end.
    void RightClick();
    // Hides the panel: the lobby is what lies under it.
    void Close();
    void ActiveLeft();
    void ActiveRight();

    engine::GameObject* LeftBtn = nullptr;
    engine::GameObject* RightBtn = nullptr;
    std::vector<engine::GameObject*> Indicator;
    engine::Vec2 Left{-230, 0};
    engine::Vec2 Mid{0, 0};
    engine::Vec2 Rignt{230, 0};
    engine::GameObject* practice = nullptr;
    engine::GameObject* OneOnOne = nullptr;
    engine::GameObject* friends = nullptr;
    engine::GameObject* OneOnFour = nullptr;
    std::vector<GameButtonType> GameButton;
    engine::GameObject* LudoPanel = nullptr;
    engine::GameObject* online1On1 = nullptr;
    engine::GameObject* online1On4 = nullptr;
    engine::GameObject* friend_ = nullptr;  // the friends card's caption ("friend" in scenes)
    engine::GameObject* offline = nullptr;

  private:
    engine::Vec2 slotPosition(int slot) const;
    // Moves every card of the row by one slot: -1 to the left, +1 to the right.
    void slide(int step);
    void selectDot(int dot);
};
