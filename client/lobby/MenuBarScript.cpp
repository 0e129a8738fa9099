/*
 * Drives the side menu, whose buttons reach these methods through the actions registered in the
 * constructor. Awake resolves the panels and sets which start hidden. Most entries then open a
 * panel, open a stored web address or load another scene, and hide the menu as they do so.
 * openPanel, openPage and hideMenu hold the shared steps.
 */
#include "lobby/MenuBarScript.h"

#include "core/SecurePlayerPrefs.h"
#include "lobby/SignOut.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

using screen::setShown;

MenuBarScript::MenuBarScript() {
    action("ShowMenuBar", [this] { ShowMenuBar(); });
    action("MyAccountAction", [this] { MyAccountAction(); });
    action("RedeemCoinAction", [this] { RedeemCoinAction(); });
    action("TransactionAction", [this] { TransactionAction(); });
    action("showHistory", [this] { showHistory(); });
    action("WinAction", [this] { WinAction(); });
    action("TermConditionAction", [this] { TermConditionAction(); });
    action("privacyPolicyAction", [this] { privacyPolicyAction(); });
    action("AboutUsAction", [this] { AboutUsAction(); });
    action("ReferfrndsAction", [this] { ReferfrndsAction(); });
    action("ComplaintAction", [this] { ComplaintAction(); });
    action("ChangePasswordAction", [this] { ChangePasswordAction(); });
    action("LogoutAction", [this] { LogoutAction(); });
    action("HidePanel", [this] { HidePanel(); });
}

void MenuBarScript::Awake() {
    needs({"MyAccountPanel", "RedeemCoinPanel", "TransactionPanel", "ClosePanel",
           "ChangPasswordPanel", "GameHistoryPanel", "ChangPasswordBtn"});
    MyAccountPanel = ref("MyAccountPanel");
    RedeemCoinPanel = ref("RedeemCoinPanel");
    TransactionPanel = ref("TransactionPanel");
    ClosePanel = ref("ClosePanel");
    ChangPasswordPanel = ref("ChangPasswordPanel");
    GameHistoryPanel = ref("GameHistoryPanel");
    ChangPasswordBtn = ref("ChangPasswordBtn");
    setShown(ChangPasswordPanel, false);
    setShown(GameHistoryPanel, false);
    // Players signed in through the social network have no password to change.
    setShown(ChangPasswordBtn, SecurePlayerPrefs::GetString("PLAYER_FBID").empty());
}

void MenuBarScript::hideMenu() {
    // The menu is this script's own object, so hiding it deactivates the object the script sits
    // on.
    gameObject().setActive(false);
}

void MenuBarScript::openPanel(engine::GameObject* panel) {
    setShown(panel, true);
    // The panel is made visible first, then told to run its own ShowPanel operation.
    screen::callOperation(panel, "ShowPanel");
    hideMenu();
    setShown(ClosePanel, false);
}

void MenuBarScript::ShowMenuBar() {
    // Clears away the account and redeem panels; the menu object itself is not activated here.
    setShown(MyAccountPanel, false);
    setShown(RedeemCoinPanel, false);
}

void MenuBarScript::MyAccountAction() {
    openPanel(MyAccountPanel);
}
void MenuBarScript::RedeemCoinAction() {
    openPanel(RedeemCoinPanel);
}
void MenuBarScript::TransactionAction() {
    openPanel(TransactionPanel);
}

void MenuBarScript::showHistory() {
    // Unlike openPanel, this calls no ShowPanel operation and leaves ClosePanel as it is.
    setShown(GameHistoryPanel, true);
    hideMenu();
}

void MenuBarScript::openPage(const char* key) {
    const std::string address = SecurePlayerPrefs::GetString(key);
    // With no address stored under the key nothing is opened, yet the menu and ClosePanel are
    // still hidden.
    if (!address.empty()) screen::openWebAddress(engine(), address);
    hideMenu();
    setShown(ClosePanel, false);
}

void MenuBarScript::WinAction() {
    openPage("HOW_TO_WIN");
}
void MenuBarScript::TermConditionAction() {
    openPage("TERMS_N_CONDITION");
}
void MenuBarScript::privacyPolicyAction() {
    openPage("PRIVACY_POLICY");
}
void MenuBarScript::AboutUsAction() {
    openPage("ABOUT_US");
}

void MenuBarScript::ReferfrndsAction() {
    engine().loadScene("ShareApp");
}

void MenuBarScript::ComplaintAction() {
    hideMenu();
    engine().loadScene("ComplaintScene");
}

void MenuBarScript::ChangePasswordAction() {
    hideMenu();
    setShown(ChangPasswordPanel, true);
}

void MenuBarScript::LogoutAction() {
    // Signing out comes before the scene change, so the first screen is requested only after
    // signOutUser has returned.
    signOutUser();
    hideMenu();
    engine().loadScene("firstScene");
}

void MenuBarScript::HidePanel() {
    setShown(ClosePanel, false);
    hideMenu();
}
