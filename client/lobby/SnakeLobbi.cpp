#include "lobby/SnakeLobbi.h"

#include "platform/ScreenHelpers.h"

SnakeLobbi::SnakeLobbi() {
    action("Close", [this] { Close(); });
}

void SnakeLobbi::Awake() {
    SnakePanel = &gameObject();
}

void SnakeLobbi::Close() {
    screen::setShown(SnakePanel, false);
}
