/*
 * Keeps the card screen's two menu panels hidden from the start and leaves for the lobby on the
 * back key.
 */
#include "lobby/gameTypeScript.h"

#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"

gameTypeScript::gameTypeScript() {
    action("ClosePanelAction", [this] { ClosePanelAction(); });
    // These names get empty handlers, so calling one finds a registered action and does nothing.
    for (const char* none : {"leftAction", "rightAction", "PlayNowAction"}) action(none, [] {});
}

void gameTypeScript::Awake() {
    needs({"MenuBarPanel", "ClosePanel"});
    MenuBarPanel = ref("MenuBarPanel");
    ClosePanel = ref("ClosePanel");
    screen::setShown(ClosePanel, false);
    screen::setShown(MenuBarPanel, false);
}

void gameTypeScript::Update() {
    // Polled every frame; back leaves the screen even while the menu is open.
    if (engine().input().backPressed()) engine().loadScene("LobiScene");
}

void gameTypeScript::ClosePanelAction() {
    screen::setShown(ClosePanel, false);
    screen::setShown(MenuBarPanel, false);
}
