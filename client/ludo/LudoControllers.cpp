/*
 * Ties the controller names used in the scene data to the classes that implement them, in one call
 * on the registry.
 */
#include "ludo/LudoControllers.h"

#include "ludo/Board.h"
#include "ludo/CellScript.h"
#include "ludo/CoinValdationScript.h"
#include "ludo/ColorPanels.h"
#include "ludo/FakePlayer.h"
#include "ludo/GameScene.h"
#include "ludo/GotiScript.h"
#include "ludo/NumberPanel.h"
#include "ludo/OpponentPlayer.h"
#include "ludo/PlayerScript.h"
#include "ludo/QuitGameScript.h"
#include "ludo/Rotation.h"
#include "ludo/winnerPanelScript.h"
#include "platform/ControllerRegistry.h"

void registerLudoControllers(engine::ControllerRegistry& registry) {
    // The text is the key and the template argument the class. Scene data refers to the text, so
    // renaming a class is harmless as long as its text stays, but changing the text cuts off the
    // scenes that use it. A new controller needs its header above and a line here.
    registry.add<Board>("Board");
    registry.add<CellScript>("CellScript");
    registry.add<GotiScript>("GotiScript");
    registry.add<NumberPanel>("NumberPanel");
    registry.add<redPanelScript>("redPanelScript");
    registry.add<greenPanelScript>("greenPanelScript");
    registry.add<yellowPanelScript>("yellowPanelScript");
    registry.add<bluePanelScript>("bluePanelScript");
    registry.add<GameScene>("GameScene");
    registry.add<PlayerScript>("PlayerScript");
    registry.add<OpponentPlayer>("OpponentPlayer");
    registry.add<FakePlayer>("FakePlayer");
    registry.add<Rotation>("Rotation");
    registry.add<QuitGameScript>("QuitGameScript");
    registry.add<CoinValdationScript>("CoinValdationScript");
    registry.add<winnerPanelScript>("winnerPanelScript");
}
