/*
 * Fills the profile panel from the stored player data and carries a mobile number change through
 * its steps. The first press of the change button opens the field; the second keeps a number that
 * passes the check in pendingMobile_ and asks for a code. When the hub reports a verified code,
 * the pending number goes to the server, and only an accepted update reaches the labels and the
 * stored data. ShowPanel also resets the editing state, so it has to run at each opening.
 */
#include "account/PersonalProfile.h"

#include "api/APIManager.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/ErrorMessagePanel.h"
#include "lobby/SignOut.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

// The names are matched as strings, so renaming one here means renaming it wherever it is called.
PersonalProfile::PersonalProfile() {
    action("ShowPanel", [this] { ShowPanel(); });
    action("ChangeMobileAction", [this] { ChangeMobileAction(); });
    action("DisconnectFacebook", [this] { DisconnectFacebook(); });
    action("closePanel", [this] { closePanel(); });
    action("GameProfileAction", [this] { GameProfileAction(); });
}

void PersonalProfile::Awake() {
    needs({"playerUserName", "playerEmail", "playerMobile", "playerRealName", "VerifiedMobile",
           "EmailStatus", "MobileStatus", "UserNameStatus", "ChangeMobileBtn", "EnterMobile",
           "EnterUserName", "ErrorMsg", "loading", "optPanel", "DisconnectBtn",
           "GameProfilePanel"});
    playerUserName = ref("playerUserName");
    playerEmail = ref("playerEmail");
    playerMobile = ref("playerMobile");
    playerRealName = ref("playerRealName");
    VerifiedMobile = ref("VerifiedMobile");
    EmailStatus = ref("EmailStatus");
    MobileStatus = ref("MobileStatus");
    UserNameStatus = ref("UserNameStatus");
    ChangeMobileBtn = ref("ChangeMobileBtn");
    EnterMobile = ref("EnterMobile");
    EnterUserName = ref("EnterUserName");
    ErrorMsg = ref("ErrorMsg");
    loading = ref("loading");
    optPanel = ref("optPanel");
    DisconnectBtn = ref("DisconnectBtn");
    GameProfilePanel = ref("GameProfilePanel");
}

void PersonalProfile::OnEnable() {
    // Keeps a repeated enable from adding a second handler for the same event.
    if (subscriptions_.empty())
        subscriptions_.add(
            GameDelegate::onVarifyOTP.subscribe(this, &PersonalProfile::onVarifyOTP));
}

void PersonalProfile::OnDisable() {
    subscriptions_.clear();
    // A number still waiting is forgotten with the panel, so a code verified later for something
    // else cannot submit it.
    pendingMobile_.clear();
}

void PersonalProfile::OnDestroy() {
    subscriptions_.clear();
}

void PersonalProfile::FixedUpdate() {
    if (screen::isShown(loading)) screen::turn(loading, 5);
}

void PersonalProfile::ShowPanel() {
    screen::setText(playerEmail, SecurePlayerPrefs::GetString("PLAYER_EMAIL"));
    const std::string name = SecurePlayerPrefs::GetString("PLAYER_NAME");
    screen::setText(playerUserName, name);
    screen::setText(playerRealName, name);
    const std::string mobile = SecurePlayerPrefs::GetString("PLAYER_MOBILE");
    screen::setText(VerifiedMobile, mobile.empty() ? "N/A" : mobile);
    screen::setText(playerMobile, mobile.empty() ? "N/A" : mobile);
    screen::setText(EnterMobile, "");
    screen::setShown(EnterMobile, false);
    screen::setShown(EnterUserName, false);
    // Ends an edit left open earlier. With isChangeMobile still true, the next press would try to
    // save the empty field instead of opening it.
    isChangeEmail = isChangeMobile = isChangeUserName = false;
    screen::setShown(ErrorMsg, false);
    screen::setShown(loading, false);
    screen::setShown(optPanel, false);
    // Ten characters count as a number on file; an empty value gives "Add Number" here and "N/A"
    // in the labels above.
    setButtonText(screen::characterCount(mobile) == 10 ? "Change" : "Add Number", false);
    // Only an account signed in through the social network has one to disconnect.
    screen::setShown(DisconnectBtn, !SecurePlayerPrefs::GetString("PLAYER_FBID").empty());
    pendingMobile_.clear();
}

void PersonalProfile::setButtonText(const std::string& text, bool centred) {
    if (!ChangeMobileBtn) return;
    // The button's own text wins, otherwise the first direct child that has one. Deeper
    // descendants are not searched, and without a label nothing changes.
    engine::GameObject* label = ChangeMobileBtn->text() ? ChangeMobileBtn : nullptr;
    for (auto& child : ChangeMobileBtn->children())
        if (!label && child->text()) label = child.get();
    if (!label) return;
    label->text()->value = text;
    label->text()->align = centred ? engine::TextAlign::Center : engine::TextAlign::Left;
}

void PersonalProfile::showError(const std::string& message) {
    screen::setShown(ErrorMsg, true);
    if (!ErrorMsg) return;
    if (auto* box = ErrorMsg->controller<ErrorMessagePanel>()) box->ShowMessage(message);
}

bool PersonalProfile::ValidateMobile() {
    const std::string typed = screen::textOf(EnterMobile);
    // Tested first because an empty field would also fail the length test and then get the less
    // fitting message.
    if (typed.empty()) {
        showError("PLease Enter mobile number?");
        return false;
    }
    if (screen::characterCount(typed) != 10) {
        showError("Please Enter 10 digit mobile number?");
        return false;
    }
    return true;
}

bool PersonalProfile::ValidateUserName() {
    const std::string typed = screen::textOf(EnterUserName);
    if (typed.empty()) {
        showError("Please Enter username?");
        return false;
    }
    screen::setText(playerUserName, typed);
    return true;
}

void PersonalProfile::ChangeMobileAction() {
    if (!isChangeMobile) {
        screen::setText(EnterMobile, "");
        screen::setShown(EnterMobile, true);
        setButtonText("Save", true);
        isChangeMobile = true;
        return;
    }
    if (ValidateMobile()) {
        // The number is the account's recovery identity: the server takes it only once the
        // code sent to it has come back, so the change waits for the code panel.
        pendingMobile_ = screen::textOf(EnterMobile);
        // The panel has to be shown before the event is raised: OTPContainer listens only while
        // enabled, so the opposite order would find no handler.
        screen::setShown(optPanel, true);
        GameDelegate::sendOTP(pendingMobile_, "CHANGE_MOBILE", "Change Mobile", "", "");
    }
    // A rejected number gets here too, so the field closes and the next press opens it empty. The
    // label follows the stored number, which is still the old one at this point.
    const bool hasNumber =
        screen::characterCount(SecurePlayerPrefs::GetString("PLAYER_MOBILE")) == 10;
    setButtonText(hasNumber ? "Change" : "Add Number", false);
    isChangeMobile = false;
    screen::setShown(EnterMobile, false);
}

void PersonalProfile::onVarifyOTP() {
    // The event carries no number and may belong to another flow; an empty value means this panel
    // asked for nothing.
    if (pendingMobile_.empty()) return;
    // Copied and cleared before the request, so a second event sends no second update. The copy
    // travels in the callback, since the field is empty by the time the reply comes.
    const std::string mobile = pendingMobile_;
    pendingMobile_.clear();
    screen::setShown(optPanel, false);
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    api->startRequest(ApiRequests::updateAccount(SecurePlayerPrefs::GetString("PLAYER_ID"), mobile),
                      life_.reply([this, mobile](bool status, const std::string& reply) {
                          onUpdateReply(status, reply, mobile);
                      }));
    screen::setShown(loading, true);
}

void PersonalProfile::onUpdateReply(bool status, const std::string& reply,
                                    const std::string& mobile) {
    // Comes down before the checks below, so a failed or unreadable reply does not leave it
    // turning.
    screen::setShown(loading, false);
    if (!status) return;
    const auto parsed = ApiReply::parse(reply);
    if (!parsed) return;
    if (parsed->ok()) {
        screen::setText(VerifiedMobile, mobile);
        screen::setText(playerMobile, mobile);
        // The next ShowPanel reads this value, so without it the old number would return to the
        // labels.
        SecurePlayerPrefs::SetString("PLAYER_MOBILE", mobile);
        if (MobileStatus && MobileStatus->image())
            MobileStatus->image()->sprite = "images/varified";
        setButtonText("Change", false);
        return;
    }
    // On a refusal the labels and the stored number keep their old values, and the player sees the
    // server's message.
    GameConstantData::showToast(&gameObject(), parsed->message);
}

void PersonalProfile::DisconnectFacebook() {
    // Signed out as the menu's logout does: a token left behind would sign the player straight
    // back in at the next start.
    signOutUser();
    gameObject().setActive(false);
    engine().loadScene("firstScene");
}

void PersonalProfile::closePanel() {
    gameObject().setActive(false);
}

void PersonalProfile::GameProfileAction() {
    screen::setShown(GameProfilePanel, true);
    // The card is reached through an operation name, so its class need not be known here.
    screen::callOperation(GameProfilePanel, "updatePopup");
}
