#include "CoinValdationScript.h"

#include "GameObject.h"
#include "MatchExit.h"

CoinValdationScript::CoinValdationScript() {
    action("YesAction", [this] { YesAction(); });
}

void CoinValdationScript::YesAction() {
    gameObject().setActive(false);
    leaveMatch(engine());
}
