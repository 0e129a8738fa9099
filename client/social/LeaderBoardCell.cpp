/*
 * Turns one element of a leaderboard reply into label texts. Today's places and the winners' rows
 * share counts, which is told the member names to read; they differ in the prize, looked up in the
 * session's list for today and read from the element for winners. LeaderBoardSelection stands
 * apart and tints the line under the tabs.
 */
#include "social/LeaderBoardCell.h"

#include <string>

#include "api/ApiReplies.h"
#include "api/ApiReply.h"
#include "api/GameManager.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

void label(const engine::Behaviour& cell, const char* name, const std::string& text) {
    screen::setText(cell.gameObject().findDescendant(name), text);
}

// Without a GameManager the list is a null JSON value.
nlohmann::json prizeList() {
    GameManager* gm = GameManager::getInstance();
    return gm ? gm->LeaderBoardPrize : nlohmann::json();
}

// Both tabs show the same three labels, read from the tab's own member names.
void counts(const engine::Behaviour& cell, const nlohmann::json& node, const char* name,
            const char* games, const char* winnings) {
    label(cell, "PlayerName", jsonText(node, name));
    label(cell, "GameRank", "Game Played : " + jsonText(node, games));
    label(cell, "WinCoin", "Winnings : " + jsonText(node, winnings));
}

}  // namespace

// The last digit picks the suffix unless the last two digits are 11 to 13: 43 gives "43rd", but
// 113 stays "113th".
std::string leaderPlace(int place) {
    const int lastTwo = place % 100, last = place % 10;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        if (last == 1) suffix = "st";
        if (last == 2) suffix = "nd";
        if (last == 3) suffix = "rd";
    }
    return std::to_string(place) + suffix;
}

// prizeIndex counts from 0 while todayPrize is given the place counted from 1, so the first place
// passes 0 and asks for 1.
void LeaderBoardCell::today(const nlohmann::json& node, std::size_t prizeIndex) {
    counts(*this, node, "winner_name", "total", "winning");
    label(*this, "WinPrize", ApiReplies::todayPrize(prizeList(), prizeIndex + 1) + " Coins");
}

// An empty date hides the whole base, so a date written earlier into a reused cell does not show.
void LeaderBoardCell::date(const nlohmann::json& node) {
    engine::GameObject* base = gameObject().findDescendant("TimeBase");
    if (!base) return;
    const std::string when = jsonText(node, "date");
    base->setActive(!when.empty());
    if (!when.empty()) screen::setText(base->findDescendant("Time"), "Date : " + when);
}

void LeaderBoardCell::FirstCell(const nlohmann::json& node) {
    today(node, 0);
    date(node);
}

void LeaderBoardCell::SecondCell(const nlohmann::json& node) {
    today(node, 1);
}

void LeaderBoardCell::ThirdCell(const nlohmann::json& node) {
    today(node, 2);
}

void LeaderBoardCell::init(int position, const nlohmann::json& node) {
    // Place 4 becomes index 3. A position of 0 or less is held at index 0, since a negative number
    // cast to size_t would become a huge index.
    today(node, static_cast<std::size_t>(position > 0 ? position - 1 : 0));
    label(*this, "Position", leaderPlace(position));
}

void LeaderBoardCell::init(const nlohmann::json& node) {
    counts(*this, node, "name", "game_count", "win_amount");
    label(*this, "WinPrize", jsonText(node, "prize") + " Coins");
    date(node);
}

LeaderBoardSelection::LeaderBoardSelection() {
    action("SelectToday", [this] { SelectType(1); });
    action("SelectWinners", [this] { SelectType(2); });
}

void LeaderBoardSelection::Awake() {
    needs({"BaseLine"});
    BaseLine = ref("BaseLine");
    // A colour that is not given as a string leaves the default from the header in place.
    if (const auto& c = field("TodayColor"); c.is_string())
        TodayColor = engine::Color::parse(c.get<std::string>());
    if (const auto& c = field("WinnerColor"); c.is_string())
        WinnerColor = engine::Color::parse(c.get<std::string>());
}

void LeaderBoardSelection::SelectType(int i) {
    if (!BaseLine) return;
    if (!BaseLine->image()) BaseLine->addImage();
    BaseLine->image()->color = i == 1 ? TodayColor : WinnerColor;
}
