// Names of the match messages and of their fields, and which side may send each one.
#pragma once

#include <string_view>

namespace MatchTags {

// Messages the client sends.
inline constexpr std::string_view GAME_REQUEST = "GAME_REQUEST";
inline constexpr std::string_view DICE_ROLL_DONE = "DICE_ROLL_DONE";
inline constexpr std::string_view SELECT_GOTI = "SELECT_GOTI";
inline constexpr std::string_view TURN_REQUEST_DONE = "TURN_REQUEST_DONE";
inline constexpr std::string_view BOOSTER_REQUEST = "BOOSTER_REQUEST";
inline constexpr std::string_view LEAVE_GAME = "LEAVE_GAME";
inline constexpr std::string_view CHATTING_START = "CHATTING_START";
inline constexpr std::string_view EMOJI = "EMOJI";

// Messages only the room server sends.
inline constexpr std::string_view ROOM_INFO = "ROOM_INFO";
inline constexpr std::string_view START_DEAL = "START_DEAL";
inline constexpr std::string_view FEE_SUBMIT = "FEE_SUBMIT";
inline constexpr std::string_view ROOM_PRICE = "ROOM_PRICE";
inline constexpr std::string_view TURN = "TURN";
inline constexpr std::string_view DICE_ROLL = "DICE_ROLL";
inline constexpr std::string_view DICE_ROLL_DONE_COMPLETE = "DICE_ROLL_DONE_COMPLETE";
inline constexpr std::string_view READY_GOTI = "READY_GOTI";
inline constexpr std::string_view MOVE_GOTI = "MOVE_GOTI";
inline constexpr std::string_view RESET_GOTI = "RESET_GOTI";
inline constexpr std::string_view GOTI_WIN = "GOTI_WIN";
inline constexpr std::string_view TURN_MISS = "TURN_MISS";
inline constexpr std::string_view ACTIVE_BOOSTER = "ACTIVE_BOOSTER";
inline constexpr std::string_view BOOSTER_WALLET = "BOOSTER_WALLET";
inline constexpr std::string_view WINNER_PLAYER = "WINNER_PLAYER";
inline constexpr std::string_view WINNER_PLAYERS = "WINNER_PLAYERS";
inline constexpr std::string_view DRAW_GAME = "DRAW_GAME";
// The server stopped mid-match: no result, every fee paid is refunded.
inline constexpr std::string_view MATCH_STOPPED = "MATCH_STOPPED";

// Field names.
inline constexpr std::string_view TAG = "TAG";
inline constexpr std::string_view PLAYER = "PLAYER";
inline constexpr std::string_view PLAYER_ID = "PLAYER_ID";
inline constexpr std::string_view PLAYER_NAME = "PLAYER_NAME";
inline constexpr std::string_view VALUE = "VALUE";
inline constexpr std::string_view POSITION = "POSITION";
inline constexpr std::string_view STEPS = "STEPS";
inline constexpr std::string_view COIN = "COIN";
inline constexpr std::string_view DISPLAY_NAME = "DISPLAY_NAME";
inline constexpr std::string_view PIC = "PIC";
inline constexpr std::string_view TOTAL_MATCH = "TOTAL_MATCH";
inline constexpr std::string_view WON_MATCH = "WON_MATCH";
inline constexpr std::string_view CHAT_MSG = "CHAT_MSG";
inline constexpr std::string_view EMOJI_NUMBER = "EMOJI_NUMBER";
inline constexpr std::string_view ROOM_DATA = "ROOM_DATA";
inline constexpr std::string_view COLOR = "COLOR";
inline constexpr std::string_view BOOSTER = "BOOSTER";
inline constexpr std::string_view FROM_POSITION = "FROM_POSITION";
inline constexpr std::string_view LAST_POSITION = "LAST_POSITION";
inline constexpr std::string_view TO_POSITION = "TO_POSITION";
inline constexpr std::string_view JUMP = "jump";
inline constexpr std::string_view INDEX = "INDEX";
inline constexpr std::string_view ROOM_MESSAGE = "ROOM_MESSAGE";
inline constexpr std::string_view RESULT = "RESULT";

// True for the tags of messages a player's client may send.
bool isClientTag(std::string_view tag);

// True for the tags of messages that only the room server may send.
bool isServerTag(std::string_view tag);

}  // namespace MatchTags
