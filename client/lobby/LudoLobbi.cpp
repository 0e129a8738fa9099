#include "lobby/LudoLobbi.h"

#include "platform/ScreenHelpers.h"

LudoLobbi::LudoLobbi() {
    action("Close", [this] { Close(); });
}

void LudoLobbi::Awake() {
    LudoPanel = &gameObject();
}

void LudoLobbi::Close() {
    screen::setShown(LudoPanel, false);
}
