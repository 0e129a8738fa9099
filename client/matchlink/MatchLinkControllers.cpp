/*
 * Maps scene names to the concrete link and receiver classes of both games; their shared bases
 * MatchLink and MatchReceiver are not registered.
 */
#include "matchlink/MatchLinkControllers.h"

#include "matchlink/Listen.h"
#include "matchlink/Listener.h"
#include "matchlink/roomlin.h"
#include "matchlink/roomlink.h"
#include "platform/ControllerRegistry.h"

void registerMatchLinkControllers(engine::ControllerRegistry& registry) {
    registry.add<roomlink>("roomlink");
    registry.add<Listener>("Listener");
    registry.add<roomlin>("roomlin");
    registry.add<Listen>("Listen");
}
