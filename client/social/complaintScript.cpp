#include "social/complaintScript.h"

#include "api/APIManager.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {
// Shown when the server refused the complaint without saying why.
constexpr const char* kNotSent = "Your complaint could not be sent. Please try again.";
}  // namespace

complaintScript::complaintScript() {
    action("sendQuery", [this] { sendQuery(); });
    action("backToLobby", [this] { backToLobby(); });
}

void complaintScript::Awake() {
    needs({"Subject", "Text", "mobileText"});
    Subject = ref("Subject");
    Text = ref("Text");
    popUp = ref("popUp");
    mobileText = ref("mobileText");
    screen::setText(mobileText, SecurePlayerPrefs::GetString("WHATSAPP"));
    screen::setShown(popUp, false);
}

void complaintScript::Update() {
    if (engine().input().backPressed()) backToLobby();
}

void complaintScript::sendQuery() {
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    api->startRequest(
        ApiRequests::complaint(screen::textOf(Subject), screen::textOf(Text),
                               SecurePlayerPrefs::GetString("PLAYER_EMAIL"),
                               SecurePlayerPrefs::GetString("PLAYER_ID")),
        life_.reply([this](bool status, const std::string& reply) { onReply(status, reply); }));
}

void complaintScript::onReply(bool status, const std::string& reply) {
    // A failed transport shows nothing; the texts stay for another try.
    if (!status) return;
    const auto parsed = ApiReply::parse(reply);
    if (parsed && parsed->ok()) {
        screen::setShown(popUp, true);
        return;
    }
    // Only an accepted complaint is reported as sent; a refusal says why and keeps the texts.
    const std::string why = parsed && !parsed->message.empty() ? parsed->message : kNotSent;
    GameConstantData::showToast(&gameObject(), why);
}

void complaintScript::backToLobby() {
    engine().loadScene("LobiScene");
}
