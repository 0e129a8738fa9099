/*
 * Starts a match from the fee and prize written on a card. selectCoin reads both label texts,
 * stores the numbers in GameConstantData and loads the match screen.
 */
#include "lobby/GameType.h"

#include <charconv>
#include <optional>
#include <string>

#include "core/GameConstantData.h"
#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"

namespace {

std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "250" gives 250, while "250 " and "2.5" stop before the end,
    // "-5" is negative and "99999999999" does not fit an int, so these give no value. Zero is
    // accepted.
    if (ec != std::errc() || p != end || text.empty() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

GameType::GameType() {
    action("updateGameType", [this] { updateGameType(); });
    action("selectCoin", [this] { selectCoin(); });
}

void GameType::Awake() {
    needs({"Type", "EntryFee", "winnerCoin"});
    Type = ref("Type");
    EntryFee = ref("EntryFee");
    winnerCoin = ref("winnerCoin");
}

void GameType::updateGameType() {
    screen::setText(Type, "1 on 1");
}

void GameType::selectCoin() {
    // Both texts are parsed before either setting is written, so a bad card leaves the previous
    // fee and prize untouched.
    const auto fee = wholeNumber(screen::textOf(EntryFee));
    const auto prize = wholeNumber(screen::textOf(winnerCoin));
    // A card whose texts are not whole numbers would start a match at a made-up price.
    if (!fee || !prize) {
        engine().log().write("Game type card without a whole-number fee or prize");
        return;
    }
    GameConstantData::entryFee = *fee;
    GameConstantData::winingAmount = *prize;
    engine().loadScene("GameScene");
}
