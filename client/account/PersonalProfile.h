// The player's own profile: e-mail, name and mobile number, the mobile change confirmed with a
// one-time password sent to the new number, and the social-account disconnect.
#pragma once

#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Liveness.h"

// Controller of the lobby's profile panel ("profilePanel").
class PersonalProfile : public engine::Behaviour {
  public:
    PersonalProfile();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void FixedUpdate() override;

    // Called by the opener after showing the panel.
    void ShowPanel();
    // First press opens the number field; the second checks it and confirms the new number.
    void ChangeMobileAction();
    void DisconnectFacebook();
    void closePanel();
    // Opens the game statistics card over the profile.
    void GameProfileAction();
    bool ValidateMobile();
    bool ValidateUserName();
    void onVarifyOTP();

    engine::GameObject* playerUserName = nullptr;
    engine::GameObject* playerEmail = nullptr;
    engine::GameObject* playerMobile = nullptr;
    engine::GameObject* playerRealName = nullptr;
    engine::GameObject* VerifiedMobile = nullptr;
    engine::GameObject* EmailStatus = nullptr;
    engine::GameObject* MobileStatus = nullptr;
    engine::GameObject* UserNameStatus = nullptr;
    engine::GameObject* ChangeMobileBtn = nullptr;
    engine::GameObject* EnterMobile = nullptr;
    engine::GameObject* EnterUserName = nullptr;
    engine::GameObject* ErrorMsg = nullptr;
    engine::GameObject* loading = nullptr;
    engine::GameObject* optPanel = nullptr;
    engine::GameObject* DisconnectBtn = nullptr;
    engine::GameObject* GameProfilePanel = nullptr;
    bool isChangeEmail = false;
    bool isChangeMobile = false;
    bool isChangeUserName = false;

  private:
    void showError(const std::string& message);
    void setButtonText(const std::string& text, bool centred);
    void onUpdateReply(bool status, const std::string& reply, const std::string& mobile);
    SubscriptionSet subscriptions_;
    engine::Liveness life_;
    // The number waiting for its code; "" when no change is under way.
    std::string pendingMobile_;
};
