// The new-password panel: two fields, the "NEW_PASSWORD" request, and on success a fresh
// start from the first screen. Used by recovery on the login screen and by the lobby's menu.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Liveness.h"

// Controller of the new-password panel ("Newpassword", "ChangePasswordPanel").
class ChangePassword : public engine::Behaviour {
  public:
    ChangePassword();

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void SendAction();
    void CloseAction();
    void showpassword() {}

    engine::GameObject* password = nullptr;
    engine::GameObject* Confpassword = nullptr;
    engine::GameObject* loading = nullptr;

  private:
    void onReply(bool status, const std::string& reply);
    void toast(const std::string& text);
    engine::Liveness life_;
};
