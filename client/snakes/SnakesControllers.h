// Registers the Snakes & Ladders match screen's controllers.
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerSnakesControllers(engine::ControllerRegistry& registry);
