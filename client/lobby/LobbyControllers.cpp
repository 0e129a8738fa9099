/*
 * Enters the lobby's controller classes in the engine's registry, each under a string spelled
 * exactly like its class. A new lobby controller needs both its include and a line in the function
 * below.
 */
#include "lobby/LobbyControllers.h"

#include "lobby/BottomScript.h"
#include "lobby/ChallengeFrnd.h"
#include "lobby/ChallengeFrndSnake.h"
#include "lobby/CreatePrivate.h"
#include "lobby/CreatePrivateTable.h"
#include "lobby/ErrorMessagePanel.h"
#include "lobby/FrndReachOnline.h"
#include "lobby/GameType.h"
#include "lobby/LobiScript.h"
#include "lobby/LudoLobbi.h"
#include "lobby/MenuBarScript.h"
#include "lobby/MidPanel.h"
#include "lobby/OneOnOneScript.h"
#include "lobby/PrivateTable.h"
#include "lobby/PrivateTableSnake.h"
#include "lobby/SelectAmoutPanel.h"
#include "lobby/SettingPanelScript.h"
#include "lobby/SnakeLobbi.h"
#include "lobby/SnakeLobi.h"
#include "lobby/TopBar.h"
#include "lobby/TopBarInfo.h"
#include "lobby/gameTypeScript.h"
#include "platform/ControllerRegistry.h"

// Only classes that can be created belong here: FixedStakePanel is an abstract base and has no
// entry.
void registerLobbyControllers(engine::ControllerRegistry& r) {
    r.add<LobiScript>("LobiScript");
    r.add<MidPanel>("MidPanel");
    r.add<LudoLobbi>("LudoLobbi");
    // SnakeLobbi and the SnakeLobi registered further down are separate classes whose names differ
    // by one letter, so check the spelling when changing either.
    r.add<SnakeLobbi>("SnakeLobbi");
    r.add<GameType>("GameType");
    r.add<gameTypeScript>("gameTypeScript");
    r.add<TopBar>("TopBar");
    r.add<TopBarInfo>("TopBarInfo");
    r.add<MenuBarScript>("MenuBarScript");
    r.add<BottomScript>("BottomScript");
    r.add<SettingPanelScript>("SettingPanelScript");
    r.add<ErrorMessagePanel>("ErrorMessagePanel");
    r.add<CreatePrivateTable>("CreatePrivateTable");
    r.add<OneOnOneScript>("OneOnOneScript");
    r.add<SelectAmoutPanel>("SelectAmoutPanel");
    r.add<PrivateTable>("PrivateTable");
    r.add<ChallengeFrnd>("ChallengeFrnd");
    r.add<FrndReachOnline>("FrndReachOnline");
    r.add<SnakeLobi>("SnakeLobi");
    r.add<CreatePrivate>("CreatePrivate");
    r.add<PrivateTableSnake>("PrivateTableSnake");
    // Although it derives from ChallengeFrnd, it needs its own name, since that name selects the
    // variant with the other toast.
    r.add<ChallengeFrndSnake>("ChallengeFrndSnake");
}
