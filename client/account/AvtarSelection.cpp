#include "AvtarSelection.h"

#include "GameDelegate.h"
#include "GameObject.h"

AvtarSelection::AvtarSelection() {
    action("ClickOnAvtar", [this] { ClickOnAvtar(gameObject()); });
}

void AvtarSelection::ClickOnAvtar(engine::GameObject& button) {
    GameDelegate::selectAvtarName(button.name());
}
