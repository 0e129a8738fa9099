// The forgotten-password panel of the login screen: the registered e-mail address or mobile
// number, the "FORGET" check, then the one-time password and the new-password panel.
#pragma once

#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Liveness.h"

// Controller of the login screen's recovery panel ("ForgetPanel").
class ForgetPanel : public engine::Behaviour {
  public:
    ForgetPanel();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    void SendEmail();
    // Called by the login screen when it opens the panel.
    void ShowPopUp();
    void ClosePanel();
    void onVarifyOTP();

    engine::GameObject* email = nullptr;
    engine::GameObject* loading = nullptr;
    engine::GameObject* ErrorMsgPanel = nullptr;
    engine::GameObject* EmailBtn = nullptr;
    engine::GameObject* optPanel = nullptr;
    engine::GameObject* ChangePasswordPanel = nullptr;

  private:
    // The first failing rule's message, or "" when the text may be sent.
    std::string problemWith(const std::string& text) const;
    void showError(const std::string& message);
    void onForgetReply(bool status, const std::string& reply, const std::string& typed);
    SubscriptionSet subscriptions_;
    engine::Liveness life_;
};
