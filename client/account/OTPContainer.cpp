/*
 * Runs a one-time password exchange from opening to success. The open event hands over the request
 * fields, which stay stored so that a resend can build the same request again. The server's reply
 * supplies a record id, and the typed code is checked against that id, while a one-second
 * countdown holds back the resend button. Success is announced on the hub for the screen that
 * needs it. The panel must be enabled before the open event is raised, because it subscribes only
 * in OnEnable.
 */
#include "account/OTPContainer.h"

#include "api/APIManager.h"
#include "api/ApiReplies.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

OTPContainer::OTPContainer() {
    action("UserAction", [this] { UserAction(); });
    action("resend_user_otp", [this] { CreateOtp(); });
    action("closePanel", [this] { closePanel(); });
}

void OTPContainer::Awake() {
    needs({"UserOPTPanel", "UserPanel", "resendButton", "Timer"});
    UserOPTPanel = ref("UserOPTPanel");
    // Its own subtree is searched first; the named reference serves only when nothing is found
    // there.
    UserPanel = gameObject().findDescendant("UserPanel");
    if (!UserPanel) UserPanel = ref("UserPanel");
    resendButton = ref("resendButton");
    Timer = ref("Timer");
    screen::setShown(UserOPTPanel, true);
}

void OTPContainer::OnEnable() {
    // Enabling twice must not add a second handler, or one open event would send two requests.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(
        GameDelegate::onOpenOTPContainer.subscribe(this, &OTPContainer::onOpenOTPContainer));
}

void OTPContainer::OnDisable() {
    subscriptions_.clear();
}

void OTPContainer::OnDestroy() {
    subscriptions_.clear();
    stopCountdown();
}

void OTPContainer::onOpenOTPContainer(const std::string& user, const std::string& type,
                                      const std::string& desc, const std::string& extra,
                                      const std::string& record) {
    userMobile = user;
    otp_type = type;
    description = desc;
    xtraa = extra;
    data = record;
    CreateOtp();
    screen::setShown(UserOPTPanel, true);
}

void OTPContainer::CreateOtp() {
    // The old id goes first, so UserAction refuses codes until the reply to this request brings a
    // new one.
    otpRecordID.reset();
    // The first request captures 1 and a resend raises the counter to 2, so a late reply holding 1
    // no longer matches.
    const int serial = ++requestSerial_;
    if (APIManager* api = APIManager::getInstance()) {
        api->startRequest(ApiRequests::otp(userMobile, otp_type, description, xtraa, data),
                          life_.reply([this, serial](bool status, const std::string& reply) {
                              if (serial == requestSerial_) onOtpReply(status, reply);
                          }));
    }
    // The earlier countdown must end before a new one starts, or two timers would both lower the
    // same counter.
    stopCountdown();
    time = 30;
    if (resendButton && resendButton->button()) resendButton->button()->interactable = false;
    UpdateTimer();
    countdown_ = invokeRepeating(1, 1, [this] { UpdateTimer(); });
}

void OTPContainer::stopCountdown() {
    // Id 0 means no countdown is running, so a repeated call does nothing.
    if (countdown_) cancelInvoke(countdown_);
    countdown_ = 0;
}

// CreateOtp's direct call shows 30 and leaves 29; the ticks then show 29 down to 1, and the
// thirtieth finds 0, clears the text and enables the button.
void OTPContainer::UpdateTimer() {
    screen::setText(Timer, "Request new OTP in " + std::to_string(time) + " Sec.");
    if (time <= 0) {
        stopCountdown();
        screen::setText(Timer, "");
        if (resendButton && resendButton->button()) resendButton->button()->interactable = true;
    } else {
        time -= 1;
    }
}

void OTPContainer::onOtpReply(bool status, const std::string& reply) {
    if (!status) return;
    const auto parsed = ApiReply::parse(reply);
    if (!parsed) return;
    if (parsed->ok()) {
        otpRecordID = ApiReplies::otpRecordId(*parsed);
        return;
    }
    // No code is on its way (a number taken by another account, too many codes): the player
    // is told why instead of waiting for one.
    if (!parsed->message.empty()) toast(parsed->message);
}

void OTPContainer::UserAction() {
    // Without a record id there is nothing the server could check the code against.
    if (!otpRecordID) {
        toast("Please wait for the OTP to arrive.");
        return;
    }
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    api->startRequest(ApiRequests::verifyOtp(*otpRecordID, screen::textOf(UserPanel)),
                      life_.reply([this](bool status, const std::string& reply) {
                          onVerifyReply(status, reply);
                      }));
}

void OTPContainer::onVerifyReply(bool status, const std::string& reply) {
    if (!status) return;
    const auto parsed = ApiReply::parse(reply);
    if (!parsed) return;
    if (parsed->ok()) {
        GameDelegate::doneOTP();
        screen::setShown(UserOPTPanel, false);
        return;
    }
    toast("Invalid OTP! Please try again.");
}

void OTPContainer::toast(const std::string& text) {
    engine::GameObject* anchor = gameObject().parent() ? gameObject().parent() : &gameObject();
    GameConstantData::showToast(anchor, text);
}

void OTPContainer::closePanel() {
    gameObject().setActive(false);
}
