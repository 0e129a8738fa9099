#include "QuitGameScript.h"

#include "Engine.h"
#include "GameObject.h"
#include "ScreenHelpers.h"

QuitGameScript::QuitGameScript() {
    action("YesAction", [this] { YesAction(); });
    action("NoAction", [this] { NoAction(); });
    needs({"msgText"});
}

void QuitGameScript::Awake() {
    msgText = ref("msgText");
}

void QuitGameScript::YesAction() {
    // The match link lives on "Canvas" and offers these as named operations.
    engine::GameObject* link = engine().findAny("Canvas");
    screen::callOperation(link, "leaveGame");
    screen::callOperation(link, "Disconnect");
    engine().loadScene("LobiScene");
}

void QuitGameScript::NoAction() {
    gameObject().setActive(false);
}
