// Which room chat texts the client may act on, given who the room says sent them.
#pragma once

#include <string>

// True when the text may reach the match screens: anything from the room server's own
// sender; from a player only the messages players send, naming that same player, and
// texts that are not match messages at all (every handler ignores those). A player can
// therefore never pass off a dice roll, a move or a result as the server's.
bool acceptMatchText(const std::string& sender, const std::string& text);
