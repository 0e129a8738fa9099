/*
 * Draws the shared player bar from the preference store each time the information panel's bar is
 * enabled. Awake finds the scene objects and creates the downloader that OnEnable hands to
 * drawPlayerBar, and OnDestroy releases it. The actions open the coin panel, close the information
 * panels or start the support chat.
 */
#include "lobby/TopBarInfo.h"

#include "core/GameConstantData.h"
#include "lobby/PictureDownload.h"
#include "lobby/SupportChat.h"
#include "lobby/TopBar.h"
#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"
#include "platform/Settings.h"

TopBarInfo::TopBarInfo() {
    action("BuyCoinAction", [this] { BuyCoinAction(); });
    action("CloseAction", [this] { CloseAction(); });
    action("Whatsapp", [this] { Whatsapp(); });
}

TopBarInfo::~TopBarInfo() = default;

void TopBarInfo::Awake() {
    needs({"SnakePanel", "LudoPanel", "Topbar", "Pic", "Name", "Coin", "BuyCoinPanel"});
    SnakePanel = ref("SnakePanel");
    LudoPanel = ref("LudoPanel");
    Topbar = ref("Topbar");
    Pic = ref("Pic");
    Name = ref("Name");
    Coin = ref("Coin");
    BuyCoinPanel = ref("BuyCoinPanel");
    downloads_ = std::make_unique<PictureDownload>(engine());
}

void TopBarInfo::OnEnable() {
    // Nothing is drawn until Awake has created the downloader.
    if (downloads_) drawPlayerBar(Pic, Name, Coin, *downloads_);
}

void TopBarInfo::OnDestroy() {
    downloads_.reset();
}

void TopBarInfo::BuyCoinAction() {
    screen::setShown(BuyCoinPanel, true);
    screen::callOperation(BuyCoinPanel, "ShowPanel");
}

void TopBarInfo::CloseAction() {
    screen::setShown(SnakePanel, false);
    screen::setShown(LudoPanel, false);
    screen::setShown(Topbar, false);
}

void TopBarInfo::Whatsapp() {
    // The number comes from the settings here, whereas the lobby's bar takes it from the
    // preference store, so the two bars can lead to different chats.
    const auto address =
        supportChatAddress(engine::Settings::global().get("support_whatsapp_number"));
    if (!address) {
        GameConstantData::showToast(nullptr, kNoSupportNumber);
        return;
    }
    screen::openWebAddress(engine(), *address);
}
