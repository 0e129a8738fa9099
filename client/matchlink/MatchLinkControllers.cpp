#include "MatchLinkControllers.h"

#include "ControllerRegistry.h"
#include "Listen.h"
#include "Listener.h"
#include "roomlin.h"
#include "roomlink.h"

void registerMatchLinkControllers() {
    auto& registry = engine::ControllerRegistry::global();
    registry.add<roomlink>("roomlink");
    registry.add<Listener>("Listener");
    registry.add<roomlin>("roomlin");
    registry.add<Listen>("Listen");
}
