// A game-type card: shows a table's fee and prize and starts a match with them.
#pragma once

#include "platform/Behaviour.h"

// One card of the game-type screen.
class GameType : public engine::Behaviour {
  public:
    GameType();
    void Awake() override;
    void updateGameType();
    // Takes the card's fee and prize as whole numbers and loads the match screen.
    void selectCoin();

    engine::GameObject* Type = nullptr;
    engine::GameObject* EntryFee = nullptr;
    engine::GameObject* winnerCoin = nullptr;
};
