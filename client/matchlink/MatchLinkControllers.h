// Registers the match link controllers under their scene names.
#pragma once

namespace engine {
class ControllerRegistry;
}

// Adds "roomlink", "Listener", "roomlin" and "Listen" to the controller registry.
void registerMatchLinkControllers(engine::ControllerRegistry& registry);
