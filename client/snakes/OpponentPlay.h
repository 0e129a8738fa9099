// The opponent's seat: shows the opponent's roll as it arrives.
#pragma once

#include "snakes/BasePlay.h"

// Binds "DiceHolder" besides the seat's fields.
class OpponentPlay : public BasePlay {
  public:
    static inline bool isOpponentActive = false;

    bool isRotateDice = false;
    engine::GameObject* DiceHolder = nullptr;

    OpponentPlay();
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    void readyGoti(int position) override;
    void activeDice() override;
    void diceRollDone(int value, const nlohmann::json& TurnValue) override;
    void TurnPlayer() override;

    void TapDiceAction();
    // Shows the picture of `PlayerImageUrl` (a failed download shows the default picture).
    void PlayerImage(const std::string& url);

  private:
    engine::Routine stopRotation(int value, nlohmann::json TurnValue);
};
