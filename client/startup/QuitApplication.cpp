/*
 * Connects the dialog's two buttons to quitting the app and to hiding the dialog's own object,
 * which can be shown again later.
 */
#include "startup/QuitApplication.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

QuitApplication::QuitApplication() {
    action("yesAction", [this] { yesAction(); });
    action("noAction", [this] { noAction(); });
}

void QuitApplication::yesAction() {
    engine().log().write("Quit");
    engine().quit();
}

void QuitApplication::noAction() {
    gameObject().setActive(false);
}
