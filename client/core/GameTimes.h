// Names of the Snakes & Ladders game-mode preference keys and the switch values.
#pragma once

// Constant holder for the Snakes & Ladders mode labels and stake-group switches.
struct GameTimes {
    static constexpr const char* SNAKE_OFFLINE_TEXT = "SNAKE_OFFLINE_TEXT";
    static constexpr const char* SNAKE_ONLINE = "SNAKE_ONLINE";
    static constexpr const char* SNAKE_FRIENDS = "SNAKE_FRIENDS";
    static constexpr const char* SNAKE_GAME = "SNAKE_GAME";
    static constexpr const char* SNAKE_TEXT = "SNAKE_TEXT";
    static constexpr const char* SNAKE_GOLD = "SNAKE_GOLD";
    static constexpr const char* SNAKE_GOLD_TEXT = "SNAKE_GOLD_TEXT";
    static constexpr const char* SNAKE_PRIME_GAME = "SNAKE_PRIME_GAME";
    static constexpr const char* SNAKE_PRIME_TEXT = "SNAKE_PRIME_TEXT";
    static constexpr int ON = 1;
    static constexpr int OFF = 0;
};
