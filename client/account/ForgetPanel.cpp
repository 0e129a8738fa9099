/*
 * Drives password recovery from the typed identity to the new-password panel. SendEmail checks the
 * text and sends it; an accepted reply opens the code panel, stores the identity and requests a
 * code. The code-verified event then swaps the code panel for the new-password panel. The event
 * subscription lasts while this panel is enabled.
 */
#include "account/ForgetPanel.h"

#include "api/APIManager.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/ErrorMessagePanel.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

const char* const kEnterIdentity = "Please enter email id or phone number to recover password?";

}  // namespace

ForgetPanel::ForgetPanel() {
    action("SendEmail", [this] { SendEmail(); });
    action("ShowPopUp", [this] { ShowPopUp(); });
    action("ClosePanel", [this] { ClosePanel(); });
}

void ForgetPanel::Awake() {
    needs({"email", "loading", "ErrorMsgPanel", "EmailBtn", "optPanel", "ChangePasswordPanel"});
    email = ref("email");
    loading = ref("loading");
    ErrorMsgPanel = ref("ErrorMsgPanel");
    EmailBtn = ref("EmailBtn");
    optPanel = ref("optPanel");
    ChangePasswordPanel = ref("ChangePasswordPanel");
    screen::setShown(loading, false);
}

void ForgetPanel::OnEnable() {
    // Each opening starts with an empty field, so an identity from an earlier attempt is not sent
    // again by accident.
    screen::setText(email, "");
    if (subscriptions_.empty())
        subscriptions_.add(GameDelegate::onVarifyOTP.subscribe(this, &ForgetPanel::onVarifyOTP));
}

void ForgetPanel::OnDisable() {
    subscriptions_.clear();
}

void ForgetPanel::OnDestroy() {
    subscriptions_.clear();
}

void ForgetPanel::Update() {
    if (screen::isShown(loading)) screen::turn(loading, 3);
}

void ForgetPanel::ShowPopUp() {
    screen::setShown(loading, false);
}

void ForgetPanel::ClosePanel() {
    gameObject().setActive(false);
}

// The e-mail test comes first, and text that fails it must have exactly ten characters. For
// example, "12345" fails both tests and gets the message.
std::string ForgetPanel::problemWith(const std::string& text) const {
    if (text.empty()) return kEnterIdentity;
    if (GameConstantData::validateEmail(text)) return "";
    if (screen::characterCount(text) == 10) return "";  // taken as a mobile number
    return kEnterIdentity;
}

void ForgetPanel::showError(const std::string& message) {
    // The box is shown before its controller is given the message, and a missing box ends the call
    // quietly.
    screen::setShown(ErrorMsgPanel, true);
    if (!ErrorMsgPanel) return;
    if (auto* box = ErrorMsgPanel->controller<ErrorMessagePanel>()) box->ShowMessage(message);
}

void ForgetPanel::SendEmail() {
    if (EmailBtn && EmailBtn->button()) EmailBtn->button()->interactable = true;
    const std::string typed = screen::textOf(email);
    if (const std::string problem = problemWith(typed); !problem.empty()) {
        showError(problem);
        return;
    }
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    screen::setShown(loading, true);
    // typed is captured by value, so the reply handler works with the identity that was sent even
    // if the field has been edited since.
    api->startRequest(ApiRequests::forget(typed),
                      life_.reply([this, typed](bool status, const std::string& reply) {
                          onForgetReply(status, reply, typed);
                      }));
}

void ForgetPanel::onForgetReply(bool status, const std::string& reply, const std::string& typed) {
    // The spinner comes down whatever happened, so the player can try again.
    screen::setShown(loading, false);
    if (!status) return;
    const auto parsed = ApiReply::parse(reply);
    if (!parsed) return;
    if (parsed->ok()) {
        // Shown first, so that the code panel is listening when it is asked for a code.
        screen::setShown(optPanel, true);
        // ChangePassword reads this key to name the account, so it must be stored before the
        // new-password panel can send. It holds whichever identity was typed, e-mail address or
        // number.
        SecurePlayerPrefs::SetString("PLAYER_MOBILE", typed);
        GameDelegate::sendOTP(typed, "FORGET_PASSWORD", "Forget Password", "", "");
        return;
    }
    // A refusal closes this panel and explains itself in the separate error box; a failed request
    // leaves the panel open for another try.
    gameObject().setActive(false);
    showError(parsed->message);
}

void ForgetPanel::onVarifyOTP() {
    screen::setShown(optPanel, false);
    screen::setShown(ChangePasswordPanel, true);
}
