// Named text constants, each equal to its name unless shown otherwise.
#pragma once

// Match message names and fields.
struct ServerTags {
    static constexpr const char* ACTIVE_BOOSTER = "ACTIVE_BOOSTER";
    static constexpr const char* ROOM_DATA = "ROOM_DATA";
    static constexpr const char* LAST_POSITION = "LAST_POSITION";
    static constexpr const char* DISPLAY_NAME = "DISPLAY_NAME";
    // Same text as the preference key PLAYER_ID, but here it belongs to a match message, not to a
    // stored entry.
    static constexpr const char* PLAYER_ID = "PLAYER_ID";
    // The one constant here whose text differs from its name: it reads "VALUE", without the S, and
    // sender and receiver must agree on that text.
    static constexpr const char* VALUES = "VALUE";
    static constexpr const char* READY_GOTI = "READY_GOTI";
    // LAST_POSITION, FROM_POSITION and TO_POSITION are different texts, so a value sent under one
    // of them is not found under this one.
    static constexpr const char* POSITION = "POSITION";
    static constexpr const char* MOVE_GOTI = "MOVE_GOTI";
    static constexpr const char* RESET_GOTI = "RESET_GOTI";
    static constexpr const char* FROM_POSITION = "FROM_POSITION";
    static constexpr const char* TO_POSITION = "TO_POSITION";
    // Equal to Tags::TAG, so the two constants are interchangeable as long as both keep the same
    // text.
    static constexpr const char* TAG = "TAG";
    static constexpr const char* GAME_REQUEST = "GAME_REQUEST";
    static constexpr const char* TURN = "TURN";
    static constexpr const char* PLAYER = "PLAYER";
    static constexpr const char* DICE_ROLL = "DICE_ROLL";
    static constexpr const char* ROOM_INFO = "ROOM_INFO";
    // Differs from WINNER_PLAYERS by the final S alone; the two are separate texts and cannot
    // stand in for each other.
    static constexpr const char* WINNER_PLAYER = "WINNER_PLAYER";
    static constexpr const char* WINNER_PLAYERS = "WINNER_PLAYERS";
    static constexpr const char* BOOSTER_WALLET = "BOOSTER_WALLET";
    static constexpr const char* COLOR = "COLOR";
    static constexpr const char* GOTI_WIN = "GOTI_WIN";
    static constexpr const char* START_DEAL = "START_DEAL";
    static constexpr const char* USER_LIMIT = "USER_LIMIT";
    static constexpr const char* CHATTING_START = "CHATTING_START";
    static constexpr const char* CHAT_MSG = "CHAT_MSG";
    static constexpr const char* PLAYER_NAME = "PLAYER_NAME";
    static constexpr const char* EMOJI = "EMOJI";
    static constexpr const char* EMOJI_NUMBER = "EMOJI_NUMBER";
    static constexpr const char* TURN_MISS = "TURN_MISS";
    static constexpr const char* ROOM_PRICE = "ROOM_PRICE";
    static constexpr const char* FEE_SUBMIT = "FEE_SUBMIT";
    static constexpr const char* DRAW_GAME = "DRAW_GAME";
    static constexpr const char* INDEX = "INDEX";
};
