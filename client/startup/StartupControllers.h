// Registers the start-up screen's controller classes with the engine's registry.
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerStartupControllers(engine::ControllerRegistry& registry);
