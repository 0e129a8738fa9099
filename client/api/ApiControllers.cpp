#include "ApiControllers.h"

#include "APIManager.h"
#include "ControllerRegistry.h"
#include "GameManager.h"
#include "PopUpScript.h"

void registerApiControllers(engine::ControllerRegistry& registry) {
    registry.add<APIManager>("APIManager");
    registry.add<PopUpScript>("PopUpScript");
    registry.add<GameManager>("GameManager");
}
