/*
 * Turns game events from the hub into sounds. Awake picks the clip names and reads the sound
 * setting, OnEnable subscribes the handlers, and the handlers that make a sound pass their clip to
 * play(), the one place where the setting is checked. Subscriptions last only while the component
 * is enabled, so a disabled one stays silent.
 */
#include "match/SoundScript.h"

#include <nlohmann/json.hpp>

#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"

void SoundScript::Awake() {
    // Each pair ties a scene field to the member it may replace, written through the pointer. A
    // field that is missing or not a string keeps the default from the header. Only the first
    // entry spells out std::pair and the others take their type from it, so keep that spelling on
    // whichever entry comes first.
    for (auto [name, clip] : {std::pair{"GotiSound", &GotiSound},
                              {"DiceSound", &DiceSound},
                              {"closeSound", &closeSound},
                              {"TurnSound", &TurnSound},
                              {"ClockSound", &ClockSound},
                              {"ClappingSound", &ClappingSound},
                              {"CutGotiSound", &CutGotiSound},
                              {"snakeSound", &snakeSound},
                              {"ladderSound", &ladderSound}})
        if (field(name).is_string()) *clip = field(name).get<std::string>();
    // Read once: a change in the settings takes effect on the next match screen.
    soundOn = SecurePlayerPrefs::GetInt("SOUND_ON");
}

void SoundScript::OnEnable() {
    // Guards against a second enable in a row: two subscriptions per event would start each clip
    // twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(GameDelegate::onMoveGoti.subscribe(this, &SoundScript::onMoveGoti));
    subscriptions_.add(GameDelegate::onRollDice.subscribe(this, &SoundScript::onRollDice));
    subscriptions_.add(GameDelegate::onCloseGoti.subscribe(this, &SoundScript::onCloseGoti));
    subscriptions_.add(GameDelegate::onplayerTurn.subscribe(this, &SoundScript::onplayerTurn));
    subscriptions_.add(GameDelegate::onTimerSound.subscribe(this, &SoundScript::onTimerSound));
    subscriptions_.add(
        GameDelegate::onClappingSound.subscribe(this, &SoundScript::onClappingSound));
    subscriptions_.add(GameDelegate::onCutGotiSound.subscribe(this, &SoundScript::onCutGotiSound));
    subscriptions_.add(GameDelegate::onSnakeSound.subscribe(this, &SoundScript::onSnakeSound));
    subscriptions_.add(GameDelegate::onLadderSound.subscribe(this, &SoundScript::onLadderSound));
}

void SoundScript::OnDisable() {
    subscriptions_.clear();
}
// Clearing again is harmless after OnDisable. It makes sure that no handler stays bound to an
// object that is going away.
void SoundScript::OnDestroy() {
    subscriptions_.clear();
}

// The engine plays every clip on one channel: starting one stops the clip before it, which
// is the stop that clapping and a cut ask for.
void SoundScript::play(const std::string& clip) {
    // Only exactly 1 lets a clip through; 0 and any other stored number mean silence.
    if (soundOn == 1) engine().audio().playSound(clip);
}

// The number is ignored, as in the snake and ladder handlers: the clip is the same whichever one
// the event names.
void SoundScript::onMoveGoti(int) {
    play(GotiSound);
}
void SoundScript::onRollDice(const std::string&) {
    play(DiceSound);
}
void SoundScript::onCloseGoti() {
    play(closeSound);
}
// A change of turn makes no sound; the handler only answers the event.
void SoundScript::onplayerTurn(const std::string&) {}
// The hub's timer event plays the clip that scene data calls "ClockSound".
void SoundScript::onTimerSound() {
    play(ClockSound);
}
void SoundScript::onClappingSound() {
    play(ClappingSound);
}
void SoundScript::onCutGotiSound() {
    play(CutGotiSound);
}
void SoundScript::onSnakeSound(int) {
    play(snakeSound);
}
void SoundScript::onLadderSound(int) {
    play(ladderSound);
}
