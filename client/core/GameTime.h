// Names of the Ludo game-mode preference keys and the switch values.
#pragma once

// Constant holder for the Ludo mode labels and stake-group switches the lobby reads.
struct GameTime {
    static constexpr const char* LUDO_OFFLINE_TEXT = "LUDO_OFFLINE_TEXT";
    static constexpr const char* LUDO_ONLINE1ON4 = "LUDO_ONLINE1ON4";
    static constexpr const char* LUDO_ONLINE1ON1 = "LUDO_ONLINE1ON1";
    static constexpr const char* LUDO_FRIENDS = "LUDO_FRIENDS";
    static constexpr const char* LUDO_GAME = "LUDO_GAME";
    static constexpr const char* LUDO_GOLD = "LUDO_GOLD";
    static constexpr const char* LUDO_TEXT = "LUDO_TEXT";
    static constexpr const char* LUDO_GOLD_TEXT = "LUDO_GOLD_TEXT";
    static constexpr const char* LUDO_PRIME_TEXT = "LUDO_PRIME_TEXT";
    static constexpr const char* LUDO_PRIME_GAME = "LUDO_PRIME_GAME";
    static constexpr int ON = 1;
    static constexpr int OFF = 0;
};
