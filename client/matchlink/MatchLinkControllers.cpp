#include "MatchLinkControllers.h"

#include "Listen.h"
#include "Listener.h"
#include "platform/ControllerRegistry.h"
#include "roomlin.h"
#include "roomlink.h"

void registerMatchLinkControllers(engine::ControllerRegistry& registry) {
    registry.add<roomlink>("roomlink");
    registry.add<Listener>("Listener");
    registry.add<roomlin>("roomlin");
    registry.add<Listen>("Listen");
}
