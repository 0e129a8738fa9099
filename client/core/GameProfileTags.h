// Named text constants, each equal to its name unless shown otherwise.
#pragma once

// Fields of a player's game profile.
struct GameProfileTags {
    static constexpr const char* NAME = "NAME";
    static constexpr const char* PIC = "PIC";
    static constexpr const char* COIN = "COIN";
    static constexpr const char* TOTAL_GAME = "TOTAL_GAME";
    static constexpr const char* WON_GAME = "WON_GAME";
    static constexpr const char* TWO_PLAYER_WON = "TWO_PLAYER_WON";
    static constexpr const char* FOUR_PLAYER_WON = "FOUR_PLAYER_WON";
};
