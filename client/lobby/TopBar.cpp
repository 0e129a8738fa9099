/*
 * Draws the player's bar from the preference store and keeps it in step with the session. OnEnable
 * draws the stored values at once and asks GameManager for a refresh; when the verification event
 * reports success, the version and maintenance panels are updated and the bar is drawn again. The
 * button actions open panels or the support chat. Awake has to run first, because it finds the
 * objects and creates the downloader that drawing needs.
 */
#include "lobby/TopBar.h"

#include "api/APIManager.h"
#include "api/GameManager.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/PictureDownload.h"
#include "lobby/PlayerPicture.h"
#include "lobby/SupportChat.h"
#include "lobby/VersionNumber.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

using screen::setShown;

namespace {

std::string uppercaseFirst(std::string text) {
    // Only ASCII a to z is changed: "asha" becomes "Asha", while a digit or the first byte of a
    // multi-byte character stays as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

void drawPlayerBar(engine::GameObject* pic, engine::GameObject* name, engine::GameObject* coin,
                   PictureDownload& downloads) {
    screen::setText(name, uppercaseFirst(SecurePlayerPrefs::GetString("PLAYER_NAME")));
    screen::setText(coin, "Coins: " + SecurePlayerPrefs::GetString("PLAYER_COIN"));
    showPlayerPicture(pic, SecurePlayerPrefs::GetString("PLAYER_IMAGE"), downloads);
}

TopBar::TopBar() {
    action("BuyCoinAction", [this] { BuyCoinAction(); });
    action("RedeemCashAction", [this] { RedeemCashAction(); });
    action("UserProfileAction", [this] { UserProfileAction(); });
    action("MenuBarAction", [this] { MenuBarAction(); });
    action("Whatsapp", [this] { Whatsapp(); });
    action("UpdateUserCoin", [this] { UpdateUserCoin(); });
}

TopBar::~TopBar() = default;

void TopBar::Awake() {
    needs({"Pic", "Name", "Coin", "BuyCoinPanel", "redeempanel", "userProfilePanel", "ClosePanel",
           "MenuPanel", "newVersionPopUP", "maintenancePanel", "MaintenanceText"});
    Pic = ref("Pic");
    Name = ref("Name");
    Coin = ref("Coin");
    BuyCoinPanel = ref("BuyCoinPanel");
    redeempanel = ref("redeempanel");
    userProfilePanel = ref("userProfilePanel");
    ClosePanel = ref("ClosePanel");
    MenuPanel = ref("MenuPanel");
    newVersionPopUP = ref("newVersionPopUP");
    maintenancePanel = ref("maintenancePanel");
    MaintenanceText = ref("MaintenanceText");
    downloads_ = std::make_unique<PictureDownload>(engine());
    for (engine::GameObject* p : {BuyCoinPanel, userProfilePanel, ClosePanel, MenuPanel,
                                  newVersionPopUP, maintenancePanel, redeempanel})
        setShown(p, false);
}

void TopBar::OnEnable() {
    UpdateUI();
    UpdateUserCoin();
    // OnDisable empties the set, so each new showing subscribes again; the check keeps a repeated
    // OnEnable from handling one event twice.
    if (subscriptions_.empty())
        subscriptions_.add(
            GameDelegate::onUserVerificationDone.subscribe(this, &TopBar::onUserVerificationDone));
}

void TopBar::OnDisable() {
    // A hidden bar ignores session events; the next OnEnable draws and reloads to catch up.
    subscriptions_.clear();
}

void TopBar::OnDestroy() {
    // Unsubscribing comes first, so no event reaches a bar whose downloader is gone.
    subscriptions_.clear();
    downloads_.reset();
}

void TopBar::OnApplicationFocus(bool focused) {
    // A bar that is hidden, itself or through a parent, reloads nothing here; OnEnable does it
    // when the bar shows.
    if (focused && gameObject().activeInHierarchy()) UpdateUserCoin();
}

void TopBar::UpdateUI() {
    // There is no downloader before Awake or after OnDestroy, and then nothing is drawn.
    if (downloads_) drawPlayerBar(Pic, Name, Coin, *downloads_);
}

void TopBar::UpdateUserCoin() {
    // Cleared before the refresh starts, so that the reload already finds the overlay switched
    // off.
    if (APIManager* api = APIManager::getInstance()) api->ShowLoadingPage = false;
    if (GameManager* session = GameManager::getInstance()) session->RefreshGameServer();
}

void TopBar::onUserVerificationDone(const std::string&, bool status) {
    // A failed verification leaves the bar and both panels as they were.
    if (!status) return;
    if (GameManager* session = GameManager::getInstance()) {
        // Compared part by part as numbers: "1.10" is newer than "1.9".
        if (compareVersions(session->gameVersion, engine().device().appVersion()) > 0)
            setShown(newVersionPopUP, true);
        // The panel goes again once a later reload says the service is back.
        setShown(maintenancePanel, !session->GameRunning);
        if (!session->GameRunning) screen::setText(MaintenanceText, session->MaintainanceMsg);
    }
    // Runs even without a session object, since the values come from the preference store.
    UpdateUI();
}

void TopBar::BuyCoinAction() {
    // The panel is shown before the call, so its object is already active when ShowPanel runs.
    setShown(BuyCoinPanel, true);
    screen::callOperation(BuyCoinPanel, "ShowPanel");
}

void TopBar::RedeemCashAction() {
    setShown(redeempanel, true);
    screen::callOperation(redeempanel, "ShowPanel");
}

void TopBar::UserProfileAction() {
    setShown(userProfilePanel, true);
    screen::callOperation(userProfilePanel, "ShowPanel");
}

void TopBar::MenuBarAction() {
    setShown(ClosePanel, true);
    setShown(MenuPanel, true);
    screen::callOperation(MenuPanel, "ShowMenuBar");
}

void TopBar::Whatsapp() {
    const auto address = supportChatAddress(SecurePlayerPrefs::GetString("WHATSAPP"));
    // A number that is empty, too long or not all digits ends in a toast, and no page is opened.
    if (!address) {
        GameConstantData::showToast(nullptr, kNoSupportNumber);
        return;
    }
    screen::openWebAddress(engine(), *address);
}
