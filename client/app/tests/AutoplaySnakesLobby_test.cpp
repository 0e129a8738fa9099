// The Snakes & Ladders table the autoplay driver sits at is the one the lobby would choose:
// the same selection keys and match settings, the prize for two stakes, and a clear refusal
// of a mode or fee it does not know.
#include "app/AutoplaySnakesLobby.h"

#include <gtest/gtest.h>

#include "core/GameConstant.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Preferences.h"

namespace {

// Runs each mode from the same prepared state and compares all the settings and preferences the
// call writes. The expected prize is 90 for two stakes of 50, and 1800 for two of 1000.
TEST(SnakesTable, WritesWhatTheLobbyWritesForEachMode) {
    struct Case {
        const char* mode;
        const char* fee;
        int gameType;
        const char* gameTypeKey;
        const char* tableType;
        int entryFee;
        int prize;
    };
    const Case cases[] = {
        {"one-on-one", "50", GameConstant::OneToOne, "PUBLIC", "ghjghg", 50, 90},
        {"friends", "1000", GameConstant::Private, "PRIVATE", "CREATE_TABLE", 1000, 1800},
        {"join", "0", GameConstant::Private, "PRIVATE", "JOIN_TABLE", 0, 0},
        {"practice", "100", GameConstant::Practice, "left", "ghjghg", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A fresh store for each case keeps one mode's keys from satisfying the checks of the
        // next.
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("TESTPHRASE_AB");
        // A marker value: the public and private modes must replace it, while practice must leave
        // it, which is why that row expects "left".
        SecurePlayerPrefs::SetString("GAME_TYPE", "left");
        // Starts at 4 so that the check for 2 proves a write.
        GameConstant::UserLimit = 4;
        std::string error;
        ASSERT_TRUE(autoplay::writeSnakesTable(c.mode, c.fee, error)) << error;
        EXPECT_EQ(GameConstant::GameType, c.gameType);
        EXPECT_EQ(GameConstant::UserLimit, 2);
        EXPECT_EQ(GameConstant::entryFee, c.entryFee);
        // Practice is given a fee of 100 yet expects 0 for both fee and prize.
        EXPECT_EQ(GameConstant::winingAmount, c.prize);
        EXPECT_EQ(SecurePlayerPrefs::GetString("GAME_TYPE"), c.gameTypeKey);
        EXPECT_EQ(SecurePlayerPrefs::GetString("PRIVATE_TABLE_TYPE"), c.tableType);
        EXPECT_EQ(SecurePlayerPrefs::GetString("OFFLINE"),
                  c.gameType == GameConstant::Practice ? "OFFLINE" : "");
    }
}

// Covers an unknown mode, a word, a negative number and a number with a trailing letter.
TEST(SnakesTable, RefusesAModeOrFeeItDoesNotKnow) {
    const std::pair<const char*, const char*> cases[] = {
        {"one-on-four", "50"}, {"one-on-one", "fifty"}, {"one-on-one", "-50"}, {"friends", "50x"}};
    for (auto [mode, fee] : cases) {
        std::string error;
        // Another marker: 7 appears in none of the cases, so finding it afterwards shows that the
        // refusal came before the fee was written.
        GameConstant::entryFee = 7;
        EXPECT_FALSE(autoplay::writeSnakesTable(mode, fee, error)) << mode << " " << fee;
        // The message must quote the part that was wrong, the mode in the first case and the fee
        // in the others. Wrapping mode in std::string compares the text rather than the pointers.
        EXPECT_NE(error.find(std::string(mode) == "one-on-four" ? mode : fee), std::string::npos)
            << error;
        EXPECT_EQ(GameConstant::entryFee, 7);
    }
}

}  // namespace
