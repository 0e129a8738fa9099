// Named text constants, each equal to its name unless shown otherwise.
#pragma once

// Fields the client sends in match messages.
struct DeviceTags {
    static constexpr const char* VALUES = "VALUE";
    static constexpr const char* DICE_ROLL_DONE_COMPLETE = "DICE_ROLL_DONE_COMPLETE";
    static constexpr const char* DICE_ROLL_DONE = "DICE_ROLL_DONE";
    static constexpr const char* PLAYER = "PLAYER";
    static constexpr const char* SELECT_GOTI = "SELECT_GOTI";
    static constexpr const char* COIN = "COIN";
    static constexpr const char* DISPLAY_NAME = "DISPLAY_NAME";
    static constexpr const char* PIC = "PIC";
    static constexpr const char* TOTAL_MATCH = "TOTAL_MATCH";
    static constexpr const char* WON_MATCH = "WON_MATCH";
    static constexpr const char* ENTRY_FEE = "ENTRY_FEE";
};
