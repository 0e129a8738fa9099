// The emoji picker of a match screen: one tap sends one of the twelve pictures to the room,
// which every seat shows over the sender's picture (from the room's echo).
//
// Scene data: the buttons are objects tagged "Emoji" named after their emoji ("E_1" to
// "E_12", the sprites "Emoji/E_1" to "Emoji/E_12"); "ClosePanel" is the shade behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Behaviour.h"

class EmojiScript : public engine::Behaviour {
  public:
    static constexpr int kEmojiCount = 12;

    std::int32_t count = 0;
    engine::GameObject* ClosePanel = nullptr;
    std::vector<engine::GameObject*> emoji_Array;

    EmojiScript();
    void Awake() override;

    void ShowEmojiPanel();
    void EmojiOnClick(engine::GameObject* btn);
    // Emoji1Action to Emoji12Action.
    void EmojiAction(int n);

    // The name of emoji n ("E_" and n), and whether a name from another player is one of
    // ours: only these ever name a picture.
    static std::string emojiName(int n);
    static bool knownEmoji(const std::string& name);

  private:
    void send(const std::string& name);
};
