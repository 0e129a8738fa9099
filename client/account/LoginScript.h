// The login screen: mobile number and password, the "LOGIN" request, then the session load
// and the lobby.
#pragma once

#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Liveness.h"

// Controller of the login screen ("LoginScene").
class LoginScript : public engine::Behaviour {
  public:
    LoginScript();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    void LoginAction();
    void SignUpAction();
    void ForgetAction();
    // Checks the two fields in order; the first failure is shown and stops.
    bool ValidateField();
    void onUserVerificationDone(const std::string& message, bool status);
    void onVarifyOTP();

    engine::GameObject* EmailID = nullptr;
    engine::GameObject* password = nullptr;
    engine::GameObject* ForgetPanel = nullptr;
    engine::GameObject* Newpassword = nullptr;
    std::string Email;
    std::string pass;

  private:
    void onLoginReply(bool status, const std::string& reply);
    void giveUpWaiting(const std::string& why);
    SubscriptionSet subscriptions_;
    engine::Liveness life_;
    bool waitingForSession_ = false;
};
