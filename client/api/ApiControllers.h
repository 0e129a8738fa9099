// Registers the controllers of the API channel and the session state by the names scene
// data uses: "APIManager", "PopUpScript" and "GameManager".
#pragma once

namespace engine {
class ControllerRegistry;
}

void registerApiControllers(engine::ControllerRegistry& registry);
