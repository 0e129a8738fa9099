// Registers every controller class of the client with a registry, so scene data can attach
// them by name. The app and the whole-client tests call it once.
//
// Which folders take part is not listed here: each client folder's CMakeLists.txt records
// its library and registration function with kelvora_client_controllers(), and the build
// generates controllerFolders() from those records.
#pragma once

#include <vector>

namespace engine {
class ControllerRegistry;
}

// One folder's controllers: the library that holds them and its registration function.
struct ControllerFolder {
    const char* library;
    void (*registerControllers)(engine::ControllerRegistry& registry);
};

// Every recorded folder, in the order they were configured.
const std::vector<ControllerFolder>& controllerFolders();

// Calls every folder's registration function with the registry.
void registerAllControllers(engine::ControllerRegistry& registry);
