#include "Controllers.h"

#include "AccountControllers.h"
#include "ApiControllers.h"
#include "ControllerRegistry.h"
#include "LobbyControllers.h"
#include "LudoControllers.h"
#include "MatchLinkControllers.h"
#include "StartupControllers.h"
#include "WalletControllers.h"

// Each subsystem offers one registration function; they are added here as they land.
void registerAllControllers() {
    registerApiControllers(engine::ControllerRegistry::global());
    registerStartupControllers();
    registerAccountControllers();
    registerLobbyControllers();
    registerWalletControllers(engine::ControllerRegistry::global());
    registerMatchLinkControllers();
    registerLudoControllers(engine::ControllerRegistry::global());
}
