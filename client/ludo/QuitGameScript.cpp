#include "QuitGameScript.h"

#include "Engine.h"
#include "GameObject.h"
#include "MatchExit.h"

QuitGameScript::QuitGameScript() {
    action("YesAction", [this] { YesAction(); });
    action("NoAction", [this] { NoAction(); });
    needs({"msgText"});
}

void QuitGameScript::Awake() {
    msgText = ref("msgText");
}

void QuitGameScript::YesAction() {
    leaveMatch(engine());
}

void QuitGameScript::NoAction() {
    gameObject().setActive(false);
}
