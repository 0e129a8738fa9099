// Registers the wallet screens' controller classes with the engine's registry.
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerWalletControllers(engine::ControllerRegistry& registry);
