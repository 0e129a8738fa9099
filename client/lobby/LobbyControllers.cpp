#include "LobbyControllers.h"

#include "BottomScript.h"
#include "ControllerRegistry.h"
#include "ErrorMessagePanel.h"
#include "GameType.h"
#include "LobiScript.h"
#include "MenuBarScript.h"
#include "MidPanel.h"
#include "SettingPanelScript.h"
#include "TopBar.h"
#include "TopBarInfo.h"
#include "gameTypeScript.h"

void registerLobbyControllers(engine::ControllerRegistry& r) {
    r.add<LobiScript>("LobiScript");
    r.add<MidPanel>("MidPanel");
    r.add<GameType>("GameType");
    r.add<gameTypeScript>("gameTypeScript");
    r.add<TopBar>("TopBar");
    r.add<TopBarInfo>("TopBarInfo");
    r.add<MenuBarScript>("MenuBarScript");
    r.add<BottomScript>("BottomScript");
    r.add<SettingPanelScript>("SettingPanelScript");
    r.add<ErrorMessagePanel>("ErrorMessagePanel");
}
