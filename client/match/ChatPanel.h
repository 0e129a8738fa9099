// The chat panel of a match screen: the local player types one line, which every player in
// the room sees in a bubble over the sender's seat (the seats show it from the room's echo).
//
// Scene data binds "SendBtn" (the send button), "MyBtn" (a button the plain-letters
// keyboard disables), "Entermsg" (the input field) and "ClosePanel" (the shade behind the
// chat and emoji panels); the field "CurrentPos" ([x, y]) is where DownPanel moves it.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace engine {
class TextEntry;
}

class ChatPanel : public engine::Behaviour {
  public:
    static constexpr double kHideSeconds = 0.2;
    static constexpr double kMoveSeconds = 0.5;

    engine::GameObject* SendBtn = nullptr;
    engine::GameObject* MyBtn = nullptr;
    engine::GameObject* Entermsg = nullptr;
    engine::GameObject* ClosePanel = nullptr;
    engine::Vec2 CurrentPos;
    engine::TextEntry* keyboard = nullptr;
    bool openKeyBoard = false;
    bool MsgKeyboard = false;

    ChatPanel();
    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // Opens the keyboard for a new line.
    void ShowPanel();
    void SendMessage();
    bool ValidateMsg() const;
    // Timed: hides the shade and the panel.
    void HideChat();
    void MsgAction();
    void DownPanel();
    void DownPanelUp();
};
