/*
 * Turns a mode word and a fee text into the match settings and stored preferences that describe a
 * two-player table. The fee is parsed first and the mode looked up second, and writing starts only
 * when both are accepted. A refused call therefore fills the error text and leaves the previous
 * selection as it was.
 */
#include "app/AutoplaySnakesLobby.h"

#include <charconv>

#include "core/GameConstant.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/StakePrice.h"

namespace autoplay {

bool writeSnakesTable(const std::string& mode, const std::string& feeText, std::string& error) {
    int fee = 0;
    const char* end = feeText.data() + feeText.size();
    auto [p, ec] = std::from_chars(feeText.data(), end, fee);
    // Parsing must consume the whole text: "50x" stops at the x, and an empty or overflowing text
    // sets ec. "-50" parses, so the sign needs its own test.
    if (ec != std::errc() || p != end || fee < 0) {
        error = "snakes-table takes a whole-number fee, not " + feeText;
        return false;
    }
    struct Mode {
        const char* name;
        int gameType;
        const char* gameTypeKey;
        const char* tableType;
    };
    static const Mode modes[] = {
        {"one-on-one", GameConstant::OneToOne, "PUBLIC", "ghjghg"},
        {"friends", GameConstant::Private, "PRIVATE", "CREATE_TABLE"},
        {"join", GameConstant::Private, "PRIVATE", "JOIN_TABLE"},
        {"practice", GameConstant::Practice, "", "ghjghg"},
    };
    const Mode* chosen = nullptr;
    for (const Mode& m : modes)
        if (mode == m.name) chosen = &m;
    if (!chosen) {
        error = "snakes-table mode is one-on-one, friends, join or practice, not " + mode;
        return false;
    }
    const bool practice = chosen->gameType == GameConstant::Practice;
    // Practice is free, but its fee text must still have parsed above.
    if (practice) fee = 0;
    GameConstant::GameType = chosen->gameType;
    GameConstant::UserLimit = 2;
    GameConstant::entryFee = fee;
    GameConstant::winingAmount = static_cast<int>(stakeprice::tablePrize(fee, 2));
    // Practice leaves the public or private choice as it was, as the lobby's action does.
    if (!practice) SecurePlayerPrefs::SetString("GAME_TYPE", chosen->gameTypeKey);
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", chosen->tableType);
    SecurePlayerPrefs::SetString("OFFLINE", practice ? "OFFLINE" : "");
    return true;
}

}  // namespace autoplay
