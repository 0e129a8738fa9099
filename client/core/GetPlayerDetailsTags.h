// Named text constants, each equal to its name unless shown otherwise.
#pragma once

// Preference keys of the signed-in user.
struct GetPlayerDetailsTags {
    // The store digests this text to find the entry, so changing a letter would cut off values
    // already saved.
    static constexpr const char* PLAYER_NAME = "PLAYER_NAME";
    static constexpr const char* PLAYER_MOBILE = "PLAYER_MOBILE";
    static constexpr const char* PLAYER_ID = "PLAYER_ID";
    static constexpr const char* PLAYER_EMAIL = "PLAYER_EMAIL";
    static constexpr const char* PLAYER_PASSWORD = "PLAYER_PASSWORD";
    static constexpr const char* PLAYER_IMAGE = "PLAYER_IMAGE";
    static constexpr const char* PLAYER_COIN = "PLAYER_COIN";
    static constexpr const char* PLAYER_FBID = "PLAYER_FBID";
    static constexpr const char* TOTAL_MATCH = "TOTAL_MATCH";
    static constexpr const char* WON_MATCH = "WON_MATCH";
    static constexpr const char* REFREL_CODE = "REFREL_CODE";
    // Holds an integer, so it goes through SetInt and GetInt and lies in plain under this very
    // text.
    static constexpr const char* GET_BONUS = "GET_BONUS";
    static constexpr const char* FB_FRND_ID = "FB_FRND_ID";
    // Same text as GameTags::ROOM_ID, so both constants reach one entry, which the lobbies empty.
    static constexpr const char* ROOM_ID = "ROOM_ID";
    static constexpr const char* OPPONENT_NAME = "OPPONENT_NAME";
    static constexpr const char* OPPONENT_IMAGE = "OPPONENT_IMAGE";
};
