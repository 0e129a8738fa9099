// The sign-up screen: the form, the avatar chooser, the touch keyboard handling, and the
// chain "USER_EXIST" → one-time password → "LOGIN" → session load → lobby.
#pragma once

#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Liveness.h"
#include "platform/Tweens.h"

// Controller of the sign-up screen ("CreateAccount").
class CreateAccount : public engine::Behaviour {
  public:
    CreateAccount();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;

    void CreateAction();
    void showAvatarPanel();
    void LoginAction();
    void BackbuttonAction();
    void NameAction();
    void EmailAction();
    void MobileAction();
    void PasswordAction();
    void ConfirmPasswordAction();
    void RefralCodeAction();
    // Moves the form up for the lower field being typed.
    void ValueChangeRefralCode();
    void DownPanelName();
    void disableallKeyboard();
    // Checks the form in order; the first failure is shown as a toast and stops.
    bool validateField();

    void onSelectAvtar(const std::string& name);
    void onVarifyOTP();
    void onUserVerificationDone(const std::string& message, bool status);

    engine::GameObject* player_name = nullptr;
    engine::GameObject* email = nullptr;
    engine::GameObject* password = nullptr;
    engine::GameObject* conform_password = nullptr;
    engine::GameObject* mobile = nullptr;
    engine::GameObject* loading = nullptr;
    engine::GameObject* refralCode = nullptr;
    engine::GameObject* HoderPanel = nullptr;
    engine::GameObject* AVATARPanel = nullptr;
    engine::GameObject* avatarImage = nullptr;
    engine::GameObject* optPanel = nullptr;

    // The touch keyboard this screen opened last (the text-entry service is shared).
    bool keyboard = false;
    bool openKeyBoard = false;
    bool isMovePanel = true;
    bool mobileKeyBoard = false;
    bool nameKeyBoard = false;
    bool emailKeyBoard = false;
    bool passwordKeyBoard = false;
    bool confirmPasswordKeyBoard = false;
    bool refralKeyBoard = false;
    std::string AvatarName = "AVTAR-0";

  private:
    void openKeyboardFor(engine::GameObject* field, bool& flag);
    void moveHolderTo(float lift);
    float liftForOpenField() const;
    void onUserExistReply(bool status, const std::string& reply);
    void onLoginReply(bool status, const std::string& reply);
    void stopWaiting(const std::string& why);
    void toast(const std::string& text);
    SubscriptionSet subscriptions_;
    bool waitingForSession_ = false;
    bool codePanelOpen_ = false;
    float holderRestY_ = 0;
    float holderLift_ = 0;
    engine::TweenId holderTween_ = 0;
    engine::Liveness life_;
};
