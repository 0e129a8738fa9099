/*
 * Takes the player from the login form to the lobby. LoginAction checks the fields and sends them,
 * onLoginReply stores the token and starts the session refresh, and onUserVerificationDone loads
 * the lobby. The request channel's loading overlay is kept up across both waits, so the handlers
 * that end the wait must lower it. The screen also opens the recovery panel and, once a code is
 * verified, the new-password panel.
 */
#include "account/LoginScript.h"

#include "api/APIManager.h"
#include "api/ApiReplies.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "api/GameManager.h"
#include "core/GameDelegate.h"
#include "core/PopUpScript.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"

namespace {

// Shown when the overlay had to come down without the lobby: the player can try again.
const char* const kNoAnswer = "Could not reach the server. Please try again.";
const char* const kNoSession = "Could not load your account. Please try again.";

}  // namespace

LoginScript::LoginScript() {
    action("LoginAction", [this] { LoginAction(); });
    action("SignUpAction", [this] { SignUpAction(); });
    action("ForgetAction", [this] { ForgetAction(); });
    for (const char* none : {"GoogleLoginAction", "ValueChangeEmail", "ValueChangePassword"})
        action(none, [] {});
}

void LoginScript::Awake() {
    needs({"EmailID", "password", "ForgetPanel", "Newpassword"});
    EmailID = ref("EmailID");
    password = ref("password");
    ForgetPanel = ref("ForgetPanel");
    Newpassword = ref("Newpassword");
    screen::setShown(Newpassword, false);
    screen::setShown(ForgetPanel, false);
    screen::setText(EmailID, "");
    screen::setText(password, "");
}

void LoginScript::OnEnable() {
    // Subscriptions are cleared on disable, so a non-empty set means the handlers are already
    // connected and must not be added twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(
        GameDelegate::onUserVerificationDone.subscribe(this, &LoginScript::onUserVerificationDone));
    subscriptions_.add(GameDelegate::onVarifyOTP.subscribe(this, &LoginScript::onVarifyOTP));
}

void LoginScript::OnDisable() {
    subscriptions_.clear();
}
void LoginScript::OnDestroy() {
    subscriptions_.clear();
}

void LoginScript::Update() {
    // One press of back undoes one layer: the pop-up, then the recovery panel, and with neither
    // open it leaves for the first scene.
    if (!engine().input().backPressed()) return;
    // The channel's message pop-up outlives the screen and sits on top of it: back closes it
    // first, so it never stays over the next screen.
    APIManager* api = APIManager::getInstance();
    if (api && api->PopUp && screen::isShown(&api->PopUp->gameObject()))
        api->PopUp->removePopUp();
    else if (screen::isShown(ForgetPanel))
        screen::setShown(ForgetPanel, false);
    else
        engine().loadScene("firstScene");
}

bool LoginScript::ValidateField() {
    const std::string mobile = screen::textOf(EmailID);
    const std::string secret = screen::textOf(password);
    const char* problem = nullptr;
    if (mobile.empty())
        problem = "Please enter your mobile number.";
    else if (screen::characterCount(mobile) != 10)
        problem = "Please enter 10 digit mobile number.";
    else if (secret.empty())
        problem = "Please enter your password.";
    if (problem) {
        if (APIManager* api = APIManager::getInstance()) api->ShowPopUp(problem);
        return false;
    }
    // Email and pass change only after all checks succeed, and LoginAction sends these copies, not
    // the fields. Despite its name, Email holds the ten-character mobile number.
    Email = mobile;
    pass = secret;
    return true;
}

void LoginScript::LoginAction() {
    if (!engine().device().networkReachable()) return;
    if (!ValidateField()) return;
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    // The overlay stays up through the session load that follows a good answer.
    api->AutoHideLoading = false;
    api->startRequest(ApiRequests::login(Email, pass),
                      life_.reply([this](bool status, const std::string& reply) {
                          onLoginReply(status, reply);
                      }));
}

void LoginScript::onLoginReply(bool status, const std::string& reply) {
    if (!status) {
        giveUpWaiting(kNoAnswer);
        return;
    }
    const auto parsed = ApiReply::parse(reply);
    if (!parsed) {
        giveUpWaiting(kNoAnswer);
        return;
    }
    APIManager* api = APIManager::getInstance();
    if (parsed->ok()) {
        SecurePlayerPrefs::SetString("TOKEN", ApiReplies::loginToken(*parsed));
        // Set before the refresh starts, so a failure event raised during that call is not
        // ignored.
        waitingForSession_ = true;
        if (GameManager* session = GameManager::getInstance())
            session->RefreshGameServer();
        else
            giveUpWaiting(kNoSession);
        return;
    }
    if (api) {
        // A refused login has no session load to follow, so the overlay comes down here before the
        // server's message is shown.
        api->StopLoading();
        api->ShowPopUp(parsed->message);
    }
}

// With automatic hiding off nothing else would ever lift the overlay.
void LoginScript::giveUpWaiting(const std::string& why) {
    // Cleared first, so a failed verification event that arrives later does not open a second
    // pop-up.
    waitingForSession_ = false;
    if (APIManager* api = APIManager::getInstance()) {
        api->StopLoading();
        api->ShowPopUp(why);
    }
}

void LoginScript::onUserVerificationDone(const std::string&, bool status) {
    if (status) {
        waitingForSession_ = false;
        engine().loadScene("LobiScene");
        if (APIManager* api = APIManager::getInstance()) api->StopLoading();
        return;
    }
    // A failed verification that this login did not ask for is ignored; one it is waiting for ends
    // the wait with a message.
    if (waitingForSession_) giveUpWaiting(kNoSession);
}

// ForgetPanel listens to the same event and hides the code panel, while this handler shows the
// new-password panel.
void LoginScript::onVarifyOTP() {
    screen::setShown(Newpassword, true);
}

void LoginScript::SignUpAction() {
    engine().loadScene("CreateAccount");
}

void LoginScript::ForgetAction() {
    screen::setShown(ForgetPanel, true);
    // The operation is found by the name ForgetPanel registers in its constructor. It hides a
    // spinner left over from an earlier attempt.
    screen::callOperation(ForgetPanel, "ShowPopUp");
}
