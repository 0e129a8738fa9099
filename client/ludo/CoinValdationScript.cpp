/*
 * Closes the dialog and then leaves the match when "YesAction" is triggered.
 */
#include "ludo/CoinValdationScript.h"

#include "match/MatchExit.h"
#include "platform/GameObject.h"

CoinValdationScript::CoinValdationScript() {
    action("YesAction", [this] { YesAction(); });
}

void CoinValdationScript::YesAction() {
    gameObject().setActive(false);
    leaveMatch(engine());
}
