#include "LudoControllers.h"

#include "Board.h"
#include "CellScript.h"
#include "CoinValdationScript.h"
#include "ColorPanels.h"
#include "ControllerRegistry.h"
#include "DiceSample.h"
#include "FakePlayer.h"
#include "GameScene.h"
#include "GotiScript.h"
#include "NumberPanel.h"
#include "OpponentPlayer.h"
#include "PlayerScript.h"
#include "QuitGameScript.h"
#include "Rotation.h"

void registerLudoControllers(engine::ControllerRegistry& registry) {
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
    registry.add<DiceSample>("DiceSample");
    registry.add<Rotation>("Rotation");
    registry.add<QuitGameScript>("QuitGameScript");
    registry.add<CoinValdationScript>("CoinValdationScript");
}
