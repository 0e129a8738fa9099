// Registers the match link controllers under their scene names.
#pragma once

// Adds "roomlink", "Listener", "roomlin" and "Listen" to the controller registry.
void registerMatchLinkControllers();
