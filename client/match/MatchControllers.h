// Registers the controllers both match screens share.
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerMatchControllers(engine::ControllerRegistry& registry);
