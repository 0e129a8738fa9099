/*
 * Shows the room code of a friends' table, turns it into an invitation text for sharing, and puts
 * the quit question to a player who wants to leave. The code arrives through onSendTableCode and
 * is kept in the TableCode label, from which ShareCode reads it back. The hub subscription lasts
 * from OnEnable to OnDisable.
 */
#include "lobby/PrivateTable.h"

#include "core/GameConstant.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

std::string PrivateTable::invitation(const std::string& playerName, int entryFee,
                                     const std::string& code, const std::string& downloadUrl,
                                     const std::string& game) {
    return "Your friend " + playerName + " have invited you to play " + game + " in Rs." +
           std::to_string(entryFee) + " private room on Kelvora. Please enter this code " + code +
           " to join your friend at " + downloadUrl;
}

void askToDropTheGame(engine::GameObject* quitGamePanel) {
    screen::setShown(quitGamePanel, true);
    // The dialog's question line (its controller's msgText).
    if (quitGamePanel)
        screen::setText(quitGamePanel->findDescendant("Line1"), "Do you want to drop the Game?");
}

PrivateTable::PrivateTable() {
    action("ShareCode", [this] { ShareCode(); });
    action("ClosePanel", [this] { ClosePanel(); });
    action("StartGame", [this] { StartGame(); });
    needs({"TableCode", "QuitGamePanel"});
}

void PrivateTable::Awake() {
    TableCode = ref("TableCode");
    QuitGamePanel = ref("QuitGamePanel");
}

void PrivateTable::OnEnable() {
    // Nothing to do yet when the friend sits down: the match start closes this panel.
    hubEvents_.add(
        GameDelegate::onPlayerjoinTable.subscribe(this, &PrivateTable::onPlayerjoinTable));
}

void PrivateTable::OnDisable() {
    // Pairs with the subscription in OnEnable; without it, showing the panel again would add a
    // second handler for the same event.
    hubEvents_.clear();
}

// gameName() is virtual, so PrivateTableSnake shares this same text with its own game in it. The
// code must already be on the label.
void PrivateTable::ShareCode() {
    GameConstantData::shareText(invitation(
        SecurePlayerPrefs::GetString("PLAYER_NAME"), GameConstant::entryFee,
        screen::textOf(TableCode), SecurePlayerPrefs::GetString("APP_DOWNLOAD_URL"), gameName()));
}

void PrivateTable::ClosePanel() {
    askToDropTheGame(QuitGamePanel);
}

void PrivateTable::onSendTableCode(const std::string& code) {
    screen::setText(TableCode, code);
}
