// The match settings and device helpers shared by the Ludo and the Snakes & Ladders
// sides; each side gets its own copy of the settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/EmailPattern.h"
#include "core/FacebookFrndDetails.h"

namespace engine {
class GameObject;
}

// Process-wide match settings (one set per Side) and the helpers both sides offer. The
// lobbies set the mode, seats, fee and prize before loading a match screen; nothing is
// stored on the device, so every launch starts from the values below.
template <class Side>
class MatchSettings {
  public:
    static constexpr std::int32_t OneToOne = 1;
    static constexpr std::int32_t OneToFour = 2;
    static constexpr std::int32_t Practice = 3;
    static constexpr std::int32_t Private = 4;

    static inline float countTimer = 40;
    static inline std::int32_t GameType = Practice;
    static inline std::int32_t UserLimit = 1;
    static inline std::int32_t entryFee = 0;
    static inline std::int32_t winingAmount = 0;
    static inline std::vector<FacebookFrndDetails> MyFriendsList;

    static constexpr const char* MatchEmailPattern = EmailPattern::pattern;

    // Puts the settings back to their start values.
    static void resetMatchSettings() {
        countTimer = 40;
        GameType = Practice;
        UserLimit = 1;
        entryFee = 0;
        winingAmount = 0;
        MyFriendsList.clear();
    }

    // Yes when the whole text matches the e-mail pattern.
    static bool validateEmail(std::string_view text) { return EmailPattern::matches(text); }
    // Opens the device's share sheet with the text (subject "Share"); the desktop device
    // only records the request.
    static void shareText(const std::string& text);
    // Yes unless the device reports that it cannot reach the internet at all.
    static bool CheckNetworkConnection();
};

// Shared by both sides; defined in MatchSettings.cpp.
namespace matchsettings {
void shareText(const std::string& text);
bool networkReachable();
}  // namespace matchsettings

template <class Side>
void MatchSettings<Side>::shareText(const std::string& text) {
    matchsettings::shareText(text);
}

template <class Side>
bool MatchSettings<Side>::CheckNetworkConnection() {
    return matchsettings::networkReachable();
}
