// A remote player's seat: shows that player's rolls and usable values.
#pragma once

#include "ludo/BasePlayer.h"

// Binds "DiceHolder" besides the seat's fields.
class OpponentPlayer : public BasePlayer {
  public:
    static constexpr double kRollSeconds = 0.5;
    // Set when any opponent rolls; one for all opponent seats.
    static inline bool isOpponentActive = false;

    bool isRotateDice = false;
    engine::GameObject* DiceHolder = nullptr;

    OpponentPlayer();
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    void diceRollDone(int value, const nlohmann::json& TurnValue) override;
    void TurnPlayer() override;

  private:
    engine::Routine stopRotation(int value, nlohmann::json TurnValue);
};
