// Leaving a running match on purpose, the way both of the screen's leave dialogs do it.
#pragma once

namespace engine {
class Engine;
}

// Tells the room server the player leaves ("LEAVE_GAME"), ends the room session and loads
// the lobby at the end of the frame.
void leaveMatch(engine::Engine& engine);
