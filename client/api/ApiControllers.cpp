/*
 * Maps the names found in scene data to controller types, so renaming a string here breaks that
 * lookup.
 */
#include "api/ApiControllers.h"

#include "api/APIManager.h"
#include "api/GameManager.h"
#include "core/PopUpScript.h"
#include "platform/ControllerRegistry.h"

void registerApiControllers(engine::ControllerRegistry& registry) {
    registry.add<APIManager>("APIManager");
    registry.add<PopUpScript>("PopUpScript");
    registry.add<GameManager>("GameManager");
}
