// Registers the account screens' controller classes with the engine's registry.
#pragma once

void registerAccountControllers();
