// Registers the start-up screen's controller classes with the engine's registry.
#pragma once

void registerStartupControllers();
