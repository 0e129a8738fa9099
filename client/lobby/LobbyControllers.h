// Registers the lobby's controller classes with the engine's registry.
#pragma once

void registerLobbyControllers();
