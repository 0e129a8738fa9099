// Registers the Ludo match screen's controller classes by the names "GameScene" uses.
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerLudoControllers(engine::ControllerRegistry& registry);
