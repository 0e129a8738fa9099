// The autoplay driver: operates the real screens through taps and text entry, as a person
// would, following a script. Used by end-to-end tests and by `make play` without a display.
// The script language is described in docs/autoplay.md.
#pragma once

#include <string>

namespace engine {
class Engine;
}

// Runs the script to its end; returns the process exit code (0: every step passed).
int runAutoplay(engine::Engine& engine, const std::string& script);
