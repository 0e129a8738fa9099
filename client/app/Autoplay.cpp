#include "Autoplay.h"

#include <iostream>

int runAutoplay(engine::Engine&, const std::string& script) {
    std::cerr << "autoplay is not available yet (script " << script << ")\n";
    return 2;
}
