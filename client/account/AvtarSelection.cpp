/*
 * Turns a press on an avatar button into a GameDelegate event carrying the button's object name.
 */
#include "account/AvtarSelection.h"

#include "core/GameDelegate.h"
#include "platform/GameObject.h"

AvtarSelection::AvtarSelection() {
    action("ClickOnAvtar", [this] { ClickOnAvtar(gameObject()); });
}

void AvtarSelection::ClickOnAvtar(engine::GameObject& button) {
    GameDelegate::selectAvtarName(button.name());
}
