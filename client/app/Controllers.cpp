#include "Controllers.h"

// Each subsystem offers one registration function; they are added here as they land.
void registerAllControllers() {}
