// Reading the room server's settings file (config/room-server.json) over the defaults.
#pragma once

#include <nlohmann/json.hpp>

#include "core/RoomServerSettings.h"

namespace kelvora::room {

// Overrides `settings` with the entries present in `config` (unknown entries ignored).
void applySettingsFile(RoomServerSettings& settings, const nlohmann::json& config);

}  // namespace kelvora::room
