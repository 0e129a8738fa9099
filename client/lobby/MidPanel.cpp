/*
 * Shows the Ludo or the Snakes panel on request, without hiding the other.
 */
#include "lobby/MidPanel.h"

#include "platform/ScreenHelpers.h"

MidPanel::MidPanel() {
    action("LudoLobby", [this] { LudoLobby(); });
    action("SnakeLobby", [this] { SnakeLobby(); });
    // Registered with an empty handler, so calling it does nothing.
    action("comingSoon", [] {});
}

void MidPanel::Awake() {
    needs({"LudoPanel", "SnakePanel"});
    LudoPanel = ref("LudoPanel");
    SnakePanel = ref("SnakePanel");
}

void MidPanel::LudoLobby() {
    screen::setShown(LudoPanel, true);
}
void MidPanel::SnakeLobby() {
    screen::setShown(SnakePanel, true);
}
