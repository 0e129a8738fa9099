// Registers the lobby's controller classes with the engine's registry.
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerLobbyControllers(engine::ControllerRegistry& registry);
