#include "LobbyControllers.h"

#include "ControllerRegistry.h"
#include "GameType.h"
#include "LobiScript.h"
#include "MidPanel.h"
#include "gameTypeScript.h"

void registerLobbyControllers() {
    auto& r = engine::ControllerRegistry::global();
    r.add<LobiScript>("LobiScript");
    r.add<MidPanel>("MidPanel");
    r.add<GameType>("GameType");
    r.add<gameTypeScript>("gameTypeScript");
}
