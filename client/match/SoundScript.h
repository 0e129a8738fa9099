// The match sound player of both match screens: one clip per game event of the hub, all on
// one audio source, so a new clip cuts off the one playing. Sounds play only when the
// setting "SOUND_ON" was 1 when the screen opened.
//
// Scene data: the fields "GotiSound" to "ladderSound" may name other clips (sound paths).
#pragma once

#include <cstdint>
#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"

class SoundScript : public engine::Behaviour {
  public:
    std::string GotiSound = "GotiSound";
    std::string DiceSound = "DiceSound";
    std::string closeSound = "closeSound";
    std::string TurnSound = "TurnSound";
    std::string ClockSound = "ClockSound";
    std::string ClappingSound = "ClappingSound";
    std::string CutGotiSound = "CutGotiSound";
    std::string snakeSound = "snakeSound";
    std::string ladderSound = "ladderSound";
    std::int32_t soundOn = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Event hub handlers.
    void onMoveGoti(int number);
    void onRollDice(const std::string& number);
    void onCloseGoti();
    void onplayerTurn(const std::string& player);
    void onTimerSound();
    void onClappingSound();
    void onCutGotiSound();
    void onSnakeSound(int number);
    void onLadderSound(int number);

  private:
    void play(const std::string& clip);

    SubscriptionSet subscriptions_;
};
