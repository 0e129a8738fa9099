// The program-wide status texts the match links write and the match screens read.
#pragma once

#include <string>

// Shared connection status texts: `Message` is written by the links (no screen shows it),
// `Message1` is what the match screens' status lines show.
struct MatchStatusText {
    static inline std::string Message;
    static inline std::string Message1;
};
