// Named text constants, each equal to its name unless shown otherwise.
#pragma once

// Named literals of API operations, room properties and server texts.
struct Tags {
    static constexpr const char* TAG = "TAG";
    static constexpr const char* GameType = "GameType";
    static constexpr const char* UserLimit = "UserLimit";
    static constexpr const char* GAME_ENTRY = "GAME_ENTRY";
    static constexpr const char* GAME_PRICE = "GAME_PRICE";
    static constexpr const char* CHALLENGE = "CHALLENGE";
    static constexpr const char* PRIVACY_POLICY = "PRIVACY_POLICY";
    static constexpr const char* TERMS_N_CONDITION = "TERMS_N_CONDITION";
    static constexpr const char* HOW_TO_WIN = "HOW_TO_WIN";
    static constexpr const char* ABOUT_US = "ABOUT_US";
    static constexpr const char* REFERRAL_COIN_FOR_OLD_PLAYER = "REFERRAL_COIN_FOR_OLD_PLAYER";
    static constexpr const char* REFERRAL_COIN_FOR_NEW_PLAYER = "REFERRAL_COIN_FOR_NEW_PLAYER";
    static constexpr const char* APP_DOWNLOAD_URL = "APP_DOWNLOAD_URL";
    static constexpr const char* DOMAIN = "DOMAIN";
    static constexpr const char* WEBVIEW_URL = "WEBVIEW_URL";
};
