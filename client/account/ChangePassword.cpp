/*
 * Checks two password fields, sends the new password for the account stored under "PLAYER_MOBILE",
 * and on acceptance signs the device out and loads the first scene. The panel closes on an
 * answered request and stays open on a failed one, so the player can press send again.
 */
#include "account/ChangePassword.h"

#include "api/APIManager.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/SignOut.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

ChangePassword::ChangePassword() {
    action("SendAction", [this] { SendAction(); });
    action("CloseAction", [this] { CloseAction(); });
    action("showpassword", [this] { showpassword(); });
}

void ChangePassword::Awake() {
    needs({"password", "Confpassword", "loading"});
    password = ref("password");
    Confpassword = ref("Confpassword");
    loading = ref("loading");
    screen::setShown(loading, false);
}

// Runs each time the panel is enabled, so passwords typed earlier do not reappear when it is
// reopened.
void ChangePassword::OnEnable() {
    screen::setText(password, "");
    screen::setText(Confpassword, "");
}

void ChangePassword::Update() {
    if (screen::isShown(loading)) screen::turn(loading, 3);
}

// Over the screen, not the panel: a refusal arrives after the panel has closed.
void ChangePassword::toast(const std::string& text) {
    engine::GameObject* anchor = gameObject().parent() ? gameObject().parent() : &gameObject();
    GameConstantData::showToast(anchor, text);
}

// The first failing check shows its toast and ends the call, so nothing is sent until both fields
// are filled and equal. During recovery, "PLAYER_MOBILE" holds what ForgetPanel stored there,
// which may be an e-mail address.
void ChangePassword::SendAction() {
    const std::string secret = screen::textOf(password);
    const std::string again = screen::textOf(Confpassword);
    if (secret.empty()) return toast("Please enter password.");
    if (again.empty()) return toast("Please enter confirm password");
    if (secret != again) return toast("Password not match");
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    api->startRequest(
        ApiRequests::newPassword(SecurePlayerPrefs::GetString("PLAYER_MOBILE"), secret),
        life_.reply([this](bool status, const std::string& reply) { onReply(status, reply); }));
    screen::setShown(loading, true);
}

void ChangePassword::onReply(bool status, const std::string& reply) {
    if (!status) {
        screen::setShown(loading, false);
        return;
    }
    // The panel closes before the reply is read, so a refusal's message has to be anchored to the
    // parent by toast.
    gameObject().setActive(false);
    screen::setShown(loading, false);
    const auto parsed = ApiReply::parse(reply);
    if (!parsed) return;
    if (parsed->ok()) {
        // The server has ended every session of the account; this device forgets its own.
        signOutUser();
        engine().loadScene("firstScene");
        return;
    }
    toast(parsed->message);
}

void ChangePassword::CloseAction() {
    gameObject().setActive(false);
}
