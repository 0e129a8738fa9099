/*
 * Makes the launch decision: with no stored token the player stays here and chooses login or
 * sign-up, and with one the session is refreshed at once. The outcome of that refresh comes back
 * as an event through GameDelegate, and its status either loads the lobby or leaves this screen
 * up. The back button brings up the quit dialog held in ClosePanel.
 */
#include "startup/FirstScene.h"

#include "api/APIManager.h"
#include "api/GameManager.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

FirstScene::FirstScene() {
    action("Login", [this] { Login(); });
    action("createAccount", [this] { createAccount(); });
}

void FirstScene::Awake() {
    needs({"loading", "ClosePanel"});
    loading = ref("loading");
    ClosePanel = ref("ClosePanel");

    // The lobby's start-up notice may show once per launch.
    SecurePlayerPrefs::SetInt("MESSAGE_H", 1);
    // Subscribed before the refresh is started, so its outcome cannot be missed even if it comes
    // back at once.
    subscriptions_.add(
        GameDelegate::onUserVerificationDone.subscribe(this, &FirstScene::onUserVerificationDone));

    APIManager* api = APIManager::getInstance();
    if (SecurePlayerPrefs::GetString("TOKEN").empty()) {
        if (api) api->StopLoading();
        return;
    }
    // The overlay stays up through the whole session load; the refresh-done event ends it.
    if (api) api->AutoHideLoading = false;
    if (GameManager* session = GameManager::getInstance()) {
        session->RefreshGameServer();
    } else {
        // With no session object there is no refresh whose event could end the overlay, so it is
        // taken down here.
        if (api) api->StopLoading();
    }
}

void FirstScene::Start() {
    try {
        screen::setShown(loading, false);
        screen::setShown(ClosePanel, false);
        SecurePlayerPrefs::SetInt("MUSIC_ON", 1);
        SecurePlayerPrefs::SetInt("SOUND_ON", 1);
        SecurePlayerPrefs::SetInt("NOTIFICATION_ON", 1);
    } catch (...) {
        // Switches that cannot be written keep their old values; the screen still works.
    }
}

void FirstScene::Update() {
    if (engine().input().backPressed()) screen::setShown(ClosePanel, true);
}

void FirstScene::FixedUpdate() {
    // At 5 degrees a step, a full turn takes 72 fixed steps.
    if (screen::isShown(loading)) screen::turn(loading, 5);
}

void FirstScene::OnDestroy() {
    subscriptions_.clear();
}

void FirstScene::Login() {
    engine().loadScene("LoginScene");
}

void FirstScene::createAccount() {
    engine().loadScene("CreateAccount");
}

void FirstScene::onUserVerificationDone(const std::string&, bool status) {
    if (status) {
        engine().log().write("Update Loading A ");
        engine().loadScene("LobiScene");
    }
    if (APIManager* api = APIManager::getInstance()) api->StopLoading();
}
