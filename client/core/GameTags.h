// Named text constants, each equal to its name unless shown otherwise.
#pragma once

// Preference keys and values of the match selection, and the switches.
struct GameTags {
    static constexpr const char* ROOM_ID = "ROOM_ID";
    static constexpr const char* PRIVATE_TABLE_TYPE = "PRIVATE_TABLE_TYPE";
    static constexpr const char* CREATE_TABLE = "CREATE_TABLE";
    static constexpr const char* JOIN_TABLE = "JOIN_TABLE";
    static constexpr const char* GAME_TYPE = "GAME_TYPE";
    static constexpr const char* PUBLIC = "PUBLIC";
    static constexpr const char* PRIVATE = "PRIVATE";
    static constexpr const char* MUSIC_ON = "MUSIC_ON";
    static constexpr const char* SOUND_ON = "SOUND_ON";
    static constexpr const char* NOTIFICATION_ON = "NOTIFICATION_ON";
    static constexpr const char* FACEBOOK_FRIEND = "FACEBOOK_FRIEND";
    static constexpr const char* OPPONENT_ID = "OPPONENT_ID";
    static constexpr const char* CHALLENGE_FRIEND = "CHALLENGE_FRIEND";
    static constexpr const char* OFFLINE = "OFFLINE";
    static constexpr const char* OFFLINE_TEXT = "OFFLINE_TEXT";
    static constexpr const char* FB_FRIEND_ONLINE = "FB_FRIEND_ONLINE";
};
