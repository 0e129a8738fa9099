// The catalogue of every preference key the client stores, and the fixed values some
// of them hold. Screens name keys through these constants.
#pragma once

#include <array>

// Every key of the preference store. Text keys go through SetString/GetString, the
// switches (marked) through SetInt/GetInt.
struct PreferenceKeys {
    // Signed-in user.
    static constexpr const char* TOKEN = "TOKEN";
    static constexpr const char* PLAYER_ID = "PLAYER_ID";
    static constexpr const char* PLAYER_NAME = "PLAYER_NAME";
    static constexpr const char* PLAYER_IMAGE = "PLAYER_IMAGE";
    static constexpr const char* PLAYER_EMAIL = "PLAYER_EMAIL";
    static constexpr const char* PLAYER_MOBILE = "PLAYER_MOBILE";
    static constexpr const char* PLAYER_COIN = "PLAYER_COIN";
    static constexpr const char* PLAYER_FBID = "PLAYER_FBID";
    static constexpr const char* REFREL_CODE = "REFREL_CODE";

    // Server configuration copied from the user-info reply.
    static constexpr const char* PRIVACY_POLICY = "PRIVACY_POLICY";
    static constexpr const char* HOW_TO_WIN = "HOW_TO_WIN";
    static constexpr const char* TERMS_N_CONDITION = "TERMS_N_CONDITION";
    static constexpr const char* ABOUT_US = "ABOUT_US";
    static constexpr const char* REFERRAL_COIN_FOR_OLD_PLAYER = "REFERRAL_COIN_FOR_OLD_PLAYER";
    static constexpr const char* APP_DOWNLOAD_URL = "APP_DOWNLOAD_URL";
    static constexpr const char* WHATSAPP = "WHATSAPP";
    static constexpr const char* YOUTUBE = "YOUTUBE";

    // Ludo mode labels, stake group switches ("1" open) and stake group labels.
    static constexpr const char* LUDO_ONLINE1ON1 = "LUDO_ONLINE1ON1";
    static constexpr const char* LUDO_ONLINE1ON4 = "LUDO_ONLINE1ON4";
    static constexpr const char* LUDO_FRIENDS = "LUDO_FRIENDS";
    static constexpr const char* LUDO_OFFLINE_TEXT = "LUDO_OFFLINE_TEXT";
    static constexpr const char* LUDO_GAME = "LUDO_GAME";
    static constexpr const char* LUDO_GOLD = "LUDO_GOLD";
    static constexpr const char* LUDO_PRIME_GAME = "LUDO_PRIME_GAME";
    static constexpr const char* LUDO_TEXT = "LUDO_TEXT";
    static constexpr const char* LUDO_GOLD_TEXT = "LUDO_GOLD_TEXT";
    static constexpr const char* LUDO_PRIME_TEXT = "LUDO_PRIME_TEXT";

    // Snakes & Ladders mode labels, stake group switches and labels.
    static constexpr const char* SNAKE_ONLINE = "SNAKE_ONLINE";
    static constexpr const char* SNAKE_FRIENDS = "SNAKE_FRIENDS";
    static constexpr const char* SNAKE_OFFLINE_TEXT = "SNAKE_OFFLINE_TEXT";
    static constexpr const char* SNAKE_GAME = "SNAKE_GAME";
    static constexpr const char* SNAKE_GOLD = "SNAKE_GOLD";
    static constexpr const char* SNAKE_PRIME_GAME = "SNAKE_PRIME_GAME";
    static constexpr const char* SNAKE_TEXT = "SNAKE_TEXT";
    static constexpr const char* SNAKE_GOLD_TEXT = "SNAKE_GOLD_TEXT";
    static constexpr const char* SNAKE_PRIME_TEXT = "SNAKE_PRIME_TEXT";

    // Match selection, written by the lobbies and read by the match screens and links.
    static constexpr const char* GAME_TYPE = "GAME_TYPE";
    static constexpr const char* PRIVATE_TABLE_TYPE = "PRIVATE_TABLE_TYPE";
    static constexpr const char* OFFLINE = "OFFLINE";
    static constexpr const char* FACEBOOK_FRIEND = "FACEBOOK_FRIEND";
    static constexpr const char* CHALLENGE_FRIEND = "CHALLENGE_FRIEND";
    static constexpr const char* FB_FRND_ID = "FB_FRND_ID";
    static constexpr const char* OPPONENT_ID = "OPPONENT_ID";
    static constexpr const char* ROOM_ID = "ROOM_ID";

    // Payout details remembered for the next redeem.
    static constexpr const char* redeem = "redeem";
    static constexpr const char* AccountHolderNames = "AccountHolderNames";
    static constexpr const char* AccountNumber = "AccountNumber";
    static constexpr const char* IFSC = "IFSC";
    static constexpr const char* PaytmMobile = "PaytmMobile";

    // Never written any more; removed where an earlier version stored it.
    static constexpr const char* PLAYER_PASSWORD = "PLAYER_PASSWORD";
    // Written but read by nothing.
    static constexpr const char* UPI_ID = "UPI_ID";
    static constexpr const char* OPPONENT_NAME = "OPPONENT_NAME";
    static constexpr const char* OPPONENT_IMAGE = "OPPONENT_IMAGE";
    static constexpr const char* GET_BONUS = "GET_BONUS";  // integer

    // Switches (integer; 1 on, 0 off).
    static constexpr const char* MUSIC_ON = "MUSIC_ON";
    static constexpr const char* SOUND_ON = "SOUND_ON";
    static constexpr const char* NOTIFICATION_ON = "NOTIFICATION_ON";
    static constexpr const char* MESSAGE_H = "MESSAGE_H";

    // The user's keys set to "" by menu logout and after a password change.
    static constexpr std::array<const char*, 8> signOutKeys = {
        PLAYER_ID,   PLAYER_NAME,     PLAYER_IMAGE, PLAYER_EMAIL,
        PLAYER_COIN, PLAYER_PASSWORD, PLAYER_FBID,  TOKEN};
    // The selection keys both lobbies set to "" when their screen is created.
    static constexpr std::array<const char*, 5> lobbyClearedKeys = {
        FACEBOOK_FRIEND, CHALLENGE_FRIEND, PRIVATE_TABLE_TYPE, OFFLINE, ROOM_ID};
    // The integer switches start-up sets to 1 at every start.
    static constexpr std::array<const char*, 4> startSwitches = {MUSIC_ON, SOUND_ON,
                                                                 NOTIFICATION_ON, MESSAGE_H};
};

// The fixed values some text keys hold.
struct PreferenceValues {
    // "GAME_TYPE"
    static constexpr const char* PUBLIC = "PUBLIC";
    static constexpr const char* PRIVATE = "PRIVATE";
    // "PRIVATE_TABLE_TYPE"; a public or practice match (no private table) holds "ghjghg".
    static constexpr const char* CREATE_TABLE = "CREATE_TABLE";
    static constexpr const char* JOIN_TABLE = "JOIN_TABLE";
    static constexpr const char* CHALLENGE_FRIEND = "CHALLENGE_FRIEND";
    static constexpr const char* FB_FRIEND_ONLINE = "FB_FRIEND_ONLINE";
    static constexpr const char* NO_PRIVATE_TABLE = "ghjghg";
    // "OFFLINE", "FACEBOOK_FRIEND" and "CHALLENGE_FRIEND" hold their own name when set.
    static constexpr const char* OFFLINE = "OFFLINE";
    static constexpr const char* FACEBOOK_FRIEND = "FACEBOOK_FRIEND";
    // "redeem"
    static constexpr const char* REDEEM_BANK = "online";
    static constexpr const char* REDEEM_PAYTM = "paytm";
    static constexpr const char* REDEEM_UPI = "upi";
};
