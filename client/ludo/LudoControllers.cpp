#include "LudoControllers.h"

#include "Board.h"
#include "CellScript.h"
#include "ColorPanels.h"
#include "ControllerRegistry.h"
#include "GotiScript.h"
#include "NumberPanel.h"

void registerLudoControllers(engine::ControllerRegistry& registry) {
    registry.add<Board>("Board");
    registry.add<CellScript>("CellScript");
    registry.add<GotiScript>("GotiScript");
    registry.add<NumberPanel>("NumberPanel");
    registry.add<redPanelScript>("redPanelScript");
    registry.add<greenPanelScript>("greenPanelScript");
    registry.add<yellowPanelScript>("yellowPanelScript");
    registry.add<bluePanelScript>("bluePanelScript");
}
