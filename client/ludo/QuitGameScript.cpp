/*
 * Connects the dialog's two answers: yes hands over to leaveMatch, no merely hides the dialog,
 * which can then be shown again.
 */
#include "ludo/QuitGameScript.h"

#include "match/MatchExit.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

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
