// The local player's seat: the dice the player taps, the usable values of the turn and the
// chat and emoji buttons.
#pragma once

#include "ludo/BasePlayer.h"

// Binds "DiceHolder", "LudoDice" (whose button is the dice), "DiceBtn", "ChatBtn",
// "EmojiBtn", "ChatPanel", "ClosePanel", "EmojiPanel" and "BoosterPanel" besides the seat's.
class PlayerScript : public BasePlayer {
  public:
    static constexpr double kRollSeconds = 0.5;

    bool isRotateDice = false;
    engine::GameObject* DiceHolder = nullptr;
    engine::GameObject* LudoDice = nullptr;
    engine::GameObject* DiceBtn = nullptr;
    engine::GameObject* ChatBtn = nullptr;
    engine::GameObject* EmojiBtn = nullptr;
    engine::GameObject* ChatPanel = nullptr;
    engine::GameObject* ClosePanel = nullptr;
    engine::GameObject* EmojiPanel = nullptr;
    engine::GameObject* BoosterPanel = nullptr;

    PlayerScript();
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    void onNumberSelection(int index) override;
    void readyGoti(int position) override;
    void activeDice() override;
    void diceRollDone(int value, const nlohmann::json& TurnValue) override;
    void TurnPlayer() override;
    void StartClockSound() override;
    void turnStarted() override;
    void matchEnded() override;

    void TapDiceAction();
    void EnableDiecesAction();
    void DisableDiecesAction();
    void startChatting();
    void SendEmoji();
    void HideChatPanel();
    static std::string UppercaseFirst(const std::string& s);

    // Whether this turn's value has been announced and not yet rolled.
    bool rollAnnounced() const { return rollAnnounced_; }

  private:
    engine::Routine stopRotation();
    void setDiceButtons(bool on);

    bool rollAnnounced_ = false;
    int turnsSeen_ = 0;
};
