// An error box: one message and a close button; the back key closes it too.
#pragma once

#include <string>

#include "platform/Behaviour.h"

// Controller of the lobby's error box ("ErrorMsgPanel").
class ErrorMessagePanel : public engine::Behaviour {
  public:
    ErrorMessagePanel();
    void Awake() override;
    void Update() override;

    void ShowMessage(const std::string& msg);
    void ClosePanel();

    engine::GameObject* MsgText = nullptr;
    engine::GameObject* CloseBtn = nullptr;
};
