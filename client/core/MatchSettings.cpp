/*
 * Reaches the device through the current engine on behalf of both game sides.
 */
#include "core/MatchSettings.h"

#include "platform/Engine.h"

namespace matchsettings {

void shareText(const std::string& text) {
    if (auto* engine = engine::Engine::current()) engine->device().shareText("Share", text);
}

bool networkReachable() {
    auto* engine = engine::Engine::current();
    // Without an engine the answer is yes; only a device can report no network.
    return engine == nullptr || engine->device().networkReachable();
}

}  // namespace matchsettings
