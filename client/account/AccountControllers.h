// Registers the account screens' controller classes with the engine's registry.
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerAccountControllers(engine::ControllerRegistry& registry);
