/*
 * Walks the generated folder list, so registration follows its order.
 */
#include "app/Controllers.h"

void registerAllControllers(engine::ControllerRegistry& registry) {
    for (const ControllerFolder& folder : controllerFolders()) folder.registerControllers(registry);
}
