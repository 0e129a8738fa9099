// The one-time password panel: asks the server for a code, counts down to the resend,
// verifies what the player typed and announces success on the event hub.
#pragma once

#include <optional>
#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Liveness.h"
#include "platform/Scheduler.h"

// Reusable panel, driven by the hub's open-OTP event; raises the OTP-done event.
class OTPContainer : public engine::Behaviour {
  public:
    OTPContainer();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void onOpenOTPContainer(const std::string& user, const std::string& type,
                            const std::string& description, const std::string& xtraa,
                            const std::string& data);
    // Sends "OTP" and restarts the countdown (also the resend action).
    void CreateOtp();
    void UpdateTimer();
    void UserAction();
    void closePanel();

    engine::GameObject* UserOPTPanel = nullptr;
    engine::GameObject* UserPanel = nullptr;
    engine::GameObject* resendButton = nullptr;
    engine::GameObject* Timer = nullptr;
    std::string userMobile;
    std::string data;
    std::optional<std::string> otpRecordID;
    std::string otp_type;
    std::string description;
    std::string xtraa;
    int time = 30;

  private:
    void onOtpReply(bool status, const std::string& reply);
    void onVerifyReply(bool status, const std::string& reply);
    void toast(const std::string& text);
    void stopCountdown();
    SubscriptionSet subscriptions_;
    engine::Liveness life_;
    engine::TimerId countdown_ = 0;
    // Replies to an older request are dropped once a resend has replaced it.
    int requestSerial_ = 0;
};
