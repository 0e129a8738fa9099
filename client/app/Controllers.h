// Registers every controller class of the client with the engine's registry, so scene
// data can attach them by name. The app and the whole-client tests call it once.
#pragma once

void registerAllControllers();
