/*
 * Plays the leaderboard in a lobby against scripted replies, and checks the countdown text and the
 * ordinals on their own. today and winner build reply elements with each tab's member names, and
 * cell and rows read back what the screen shows. Since replies arrive later, each test first waits
 * for a visible change that only the awaited reply can cause, then compares the labels.
 */
#include "social/LeaderBoard.h"

#include <gtest/gtest.h>

#include "social/DayCountdown.h"
#include "social/LeaderBoardCell.h"
#include "social/tests/SocialTestKit.h"

using socialtest::json;
using socialtest::labelIn;
using socialtest::Lobby;
using socialtest::reply;
using socialtest::rows;

namespace {

// An element of today's board. The date is empty unless given, which is also how a first place
// without a date is made.
json today(const char* name, const char* total, const char* winning, const char* date = "") {
    return {{"winner_name", name}, {"total", total}, {"winning", winning}, {"date", date}};
}

json winner(const char* name, const char* games, const char* won, const char* prize,
            const char* date) {
    return {{"name", name},
            {"game_count", games},
            {"win_amount", won},
            {"prize", prize},
            {"date", date}};
}

// What a fixed cell shows: name, games, winnings, prize.
std::vector<std::string> cell(Lobby& l, const char* name) {
    auto& c = l.h().object(name);
    return {labelIn(c, "PlayerName"), labelIn(c, "GameRank"), labelIn(c, "WinCoin"),
            labelIn(c, "WinPrize")};
}

// Stands the device's clock at a time of day that moves on with the engine's clock.
struct ClockAt {
    // The start time is taken once, so the clock shows secondOfDay now and moves on as the test
    // runs frames. The remainder by 86400 carries it over midnight to 0.
    ClockAt(Lobby& l, int secondOfDay) {
        const double start = l.h().engine().time();
        daycountdown::setLocalClock([&l, secondOfDay, start] {
            // Frames of 1/60 s add up to a hair under each whole second.
            const double passed = l.h().engine().time() - start + 1e-6;
            return (secondOfDay + static_cast<int>(passed)) % 86400;
        });
    }
    // The clock is set for the whole program, so it is put back here; otherwise later tests would
    // call a function that refers to a lobby already gone.
    ~ClockAt() { daycountdown::setLocalClock({}); }
};

void openBoard(Lobby& l) {
    l.h().tap("LeaderBoardButton");
}

}  // namespace

// The target is 23:59:59, second 86399 of the day, not midnight. 10:15:30 is second 36930, which
// leaves 49469 seconds, or 13:44:29; the last second itself leaves zero.
TEST(LeaderBoardCountdown, TimeLeftUntilTheDaysLastSecond) {
    struct Case {
        int h, m, s;
        const char* expected;
    } cases[] = {
        {10, 15, 30, "Time Left : 13:44:29"}, {23, 59, 58, "Time Left : 00:00:01"},
        {23, 59, 59, "Time Left : 00:00:00"}, {0, 0, 0, "Time Left : 23:59:59"},
        {0, 0, 1, "Time Left : 23:59:58"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daycountdown::timeLeftText(c.h * 3600 + c.m * 60 + c.s), c.expected)
            << c.h << ":" << c.m << ":" << c.s;
}

TEST(LeaderBoardCountdown, TicksEachSecondWhileShownAndStopsWhenHidden) {
    Lobby l;
    ClockAt clock(l, 23 * 3600 + 59 * 60 + 58);
    openBoard(l);
    EXPECT_EQ(l.h().text("LeaderBoardTime"), "Time Left : 00:00:01");
    // The extra 0.05 s puts the check clearly past the tick, not right on it.
    l.h().seconds(1.05);
    EXPECT_EQ(l.h().text("LeaderBoardTime"), "Time Left : 00:00:00");
    l.h().seconds(1.0);  // midnight: the target is the new day's last second
    EXPECT_EQ(l.h().text("LeaderBoardTime"), "Time Left : 23:59:59");
    l.call("LeaderBoard", "backToLobby");
    // Three seconds pass with the panel hidden and the label keeps its last text, so the routine
    // has stopped.
    l.h().seconds(3);
    EXPECT_EQ(l.h().text("LeaderBoardTime"), "Time Left : 23:59:59");
}

// Six elements fill the three fixed cells and three rows. The prizes do not come from the reply:
// they are looked up by place in the session's list.
TEST(LeaderBoard, TodayFillsTheFixedCellsThenRowsWithPlaceAndPrizeFromTheSession) {
    Lobby l;
    l.w.on("TODAY_LEADER_BOARD_SCORE",
           reply("OK", "",
                 json::array({today("Asha", "7", "900", "2026-12-25"), today("Ravi", "5", "450"),
                              today("Meena", "4", "300"), today("Kabir", "3", "120"),
                              today("Zoya", "2", "60"), json::object()})));
    openBoard(l);
    // The spinner shows from the tap on, before the reply has arrived.
    EXPECT_TRUE(l.h().shown("LeaderLoading"));
    ASSERT_TRUE(l.w.waitFor([&] { return rows(l.h(), "LeaderList", {"Position"}).size() == 3; }));
    using R = std::vector<std::string>;
    EXPECT_EQ(cell(l, "FirstCell"), (R{"Asha", "Game Played : 7", "Winnings : 900", "1000 Coins"}));
    EXPECT_EQ(labelIn(l.h().object("FirstCell"), "Time"), "Date : 2026-12-25");
    EXPECT_TRUE(l.h().shown("SecondCell"));
    EXPECT_EQ(cell(l, "ThirdCell"), (R{"Meena", "Game Played : 4", "Winnings : 300", "250 Coins"}));
    // Past the session's five prizes the prize is empty; missing members show bare prefixes.
    EXPECT_EQ(
        rows(l.h(), "LeaderList", {"Position", "PlayerName", "WinPrize"}),
        (std::vector<R>{
            {"4th", "Kabir", "100 Coins"}, {"5th", "Zoya", "50 Coins"}, {"6th", "", " Coins"}}));
    // The last element is an empty object, so the label keeps its prefix with nothing after it.
    EXPECT_EQ(labelIn(*l.h().object("LeaderList").children().back(), "GameRank"), "Game Played : ");
    EXPECT_FALSE(l.h().shown("LeaderLoading"));
    EXPECT_EQ(l.h().sprite("TodayList"), "Leader/tab_today");
    EXPECT_EQ(l.h().color("TodayList").a, 255);
    // The tab not chosen is drawn at half strength: 0.5 of 255, rounded, is 128.
    EXPECT_EQ(l.h().color("WinnerList").a, 128);
}

// Lists shorter than the three cells, down to an empty one. No case adds a row, as rows begin with
// the fourth element.
TEST(LeaderBoard, FewPlacesHideTheCellsLeftOverAndAFirstPlaceWithoutDateHidesIt) {
    struct Case {
        const char* label;
        json data;
        bool first, second, third;
    } cases[] = {
        {"none", json::array(), false, false, false},
        {"one", json::array({today("Asha", "1", "90")}), true, false, false},
        {"two", json::array({today("Asha", "1", "90"), today("Ravi", "1", "0")}), true, true,
         false},
    };
    for (auto& c : cases) {
        Lobby l;
        l.w.on("TODAY_LEADER_BOARD_SCORE", reply("OK", "", c.data));
        openBoard(l);
        // onReply hides the spinner for an empty list too, so this wait works for each case, where
        // waiting for a cell would not.
        ASSERT_TRUE(l.w.waitFor([&] { return !l.h().shown("LeaderLoading"); })) << c.label;
        EXPECT_EQ(l.h().shown("FirstCell"), c.first) << c.label;
        EXPECT_EQ(l.h().shown("SecondCell"), c.second) << c.label;
        EXPECT_EQ(l.h().shown("ThirdCell"), c.third) << c.label;
        EXPECT_TRUE(rows(l.h(), "LeaderList", {"PlayerName"}).empty()) << c.label;
        // The first place came with an empty date, so the base around the date must be off while
        // the cell itself is shown.
        if (c.first)
            EXPECT_FALSE(l.h().object("FirstCell").findDescendant("TimeBase")->activeSelf())
                << c.label;
    }
}

// Goes from today to the winners and back. Four places give one row and five winners give two, so
// the number of rows tells which tab's reply has been shown.
TEST(LeaderBoard, WinnersShowTheirOwnPrizeAndDateAndTabsNeverMixRows) {
    Lobby l;
    json four = json::array();
    for (const char* n : {"A", "B", "C", "D"}) four.push_back(today(n, "1", "10"));
    l.w.on("TODAY_LEADER_BOARD_SCORE", reply("OK", "", four));
    l.w.on("LEADER_BOARD", reply("OK", "",
                                 json::array({winner("Asha", "40", "5200", "2000", "2026-12-24"),
                                              winner("Ravi", "31", "4100", "1000", ""),
                                              winner("Meena", "22", "3000", "500", "2026-12-22"),
                                              winner("Kabir", "12", "900", "0", "2026-12-20"),
                                              winner("Zoya", "9", "400", "0", "")})));
    openBoard(l);
    ASSERT_TRUE(l.w.waitFor([&] { return rows(l.h(), "LeaderList", {"Position"}).size() == 1; }));
    l.h().tap("WinnerList");
    ASSERT_TRUE(l.w.waitFor([&] { return rows(l.h(), "LeaderList", {"Position"}).size() == 2; }));
    using R = std::vector<std::string>;
    EXPECT_EQ(cell(l, "FirstCell"),
              (R{"Asha", "Game Played : 40", "Winnings : 5200", "2000 Coins"}));
    EXPECT_EQ(labelIn(l.h().object("FirstCell"), "Time"), "Date : 2026-12-24");
    EXPECT_EQ(rows(l.h(), "LeaderList", {"Position", "PlayerName", "WinPrize", "Time"}),
              (std::vector<R>{{"4th", "Kabir", "0 Coins", "Date : 2026-12-20"},
                              {"5th", "Zoya", "0 Coins", ""}}));
    // Zoya has no date, so her row hides the base as well as leaving the text empty.
    EXPECT_FALSE(
        l.h().object("LeaderList").children().back()->findDescendant("TimeBase")->activeSelf());
    // The same tap also reaches LeaderBoardSelection, whose line takes the winners' colour;
    // #FF9E01 is 255, 158, 1.
    EXPECT_EQ(l.h().color("BaseLine"), engine::Color::parse("#FF9E01"));
    l.h().tap("TodayList");
    ASSERT_TRUE(l.w.waitFor([&] { return rows(l.h(), "LeaderList", {"Position"}).size() == 1; }));
    // Only D is left: the winners' two rows were cleared when the tab changed, and A to C sit in
    // the fixed cells.
    EXPECT_EQ(rows(l.h(), "LeaderList", {"PlayerName"}), (std::vector<R>{{"D"}}));
    EXPECT_EQ(l.h().color("BaseLine"), engine::Color::parse("#FFFC00"));
}

// A reply still on its way for the tab just left must not fill the tab now shown.
TEST(LeaderBoard, ALateReplyForTheTabJustLeftIsDropped) {
    Lobby l;
    // SIZE_MAX stands for no request seen yet; the handler below replaces it with the index of the
    // request it holds back.
    size_t held = SIZE_MAX;
    l.w.replies["TODAY_LEADER_BOARD_SCORE"] =
        [&](const screentest::Fields&) -> std::optional<std::string> {
        held = l.w.server.received().size() - 1;
        // Returning no reply leaves the request open, so that the test can answer it later by its
        // index.
        return std::nullopt;
    };
    l.w.on("LEADER_BOARD", reply("OK", "", json::array({winner("Asha", "4", "500", "100", "")})));
    openBoard(l);
    ASSERT_TRUE(l.w.waitFor([&] { return held != SIZE_MAX; }));
    l.h().tap("WinnerList");
    // Today's request is still unanswered, so the first cell can only have been shown by the
    // winners' reply.
    ASSERT_TRUE(l.w.waitFor([&] { return l.h().shown("FirstCell"); }));
    json late = json::array();
    // Four places, so that a late reply let through would show in three ways: another name in the
    // first cell, a second cell and a row. The checks at the end look for each of these.
    for (const char* n : {"T1", "T2", "T3", "T4"}) late.push_back(today(n, "1", "1"));
    l.w.server.respond(held, {200, reply("OK", "", late)});
    // A dropped reply leaves nothing to wait for, so the test gives it time to arrive before
    // looking.
    l.w.settle(200);
    EXPECT_EQ(labelIn(l.h().object("FirstCell"), "PlayerName"), "Asha");
    EXPECT_FALSE(l.h().shown("SecondCell"));
    EXPECT_TRUE(rows(l.h(), "LeaderList", {"PlayerName"}).empty());
}

// The two failures end differently. A refusal is an answer, so the spinner goes and its message is
// shown; a failed transport brings no answer, and the spinner goes on turning.
TEST(LeaderBoard, ARefusalHidesTheCellsAndToastsTheMessageAFailedTransportKeepsTheSpinner) {
    Lobby l;
    l.w.on("TODAY_LEADER_BOARD_SCORE", reply("OK", "", json::array({today("Asha", "1", "9")})));
    l.w.on("LEADER_BOARD", reply("ERROR", "Leaderboard is being updated."));
    openBoard(l);
    // The first cell must be seen filled before the refusal, or finding it hidden afterwards would
    // prove nothing.
    ASSERT_TRUE(l.w.waitFor([&] { return l.h().shown("FirstCell"); }));
    l.h().tap("WinnerList");
    ASSERT_TRUE(l.w.waitFor([&] { return !l.w.toast().empty(); }));
    EXPECT_EQ(l.w.toast(), "Leaderboard is being updated.");
    EXPECT_FALSE(l.h().shown("FirstCell"));
    EXPECT_FALSE(l.h().shown("LeaderLoading"));
    // From here the request fails even though a good reply was set for it above, so going back to
    // today's tab cannot fill the cells again.
    l.w.failing.insert("TODAY_LEADER_BOARD_SCORE");
    l.h().tap("TodayList");
    l.w.settle(300);
    EXPECT_FALSE(l.h().shown("FirstCell"));
    EXPECT_TRUE(l.h().shown("LeaderLoading"));
}

// 11, 12 and 113 end in 1, 2 and 3 and still take "th", while 21, 22 and 43 follow their last
// digit.
TEST(LeaderBoardCell, PlacesReadAsOrdinals) {
    EXPECT_EQ(leaderPlace(4), "4th");
    EXPECT_EQ(leaderPlace(11), "11th");
    EXPECT_EQ(leaderPlace(12), "12th");
    EXPECT_EQ(leaderPlace(21), "21st");
    EXPECT_EQ(leaderPlace(22), "22nd");
    EXPECT_EQ(leaderPlace(43), "43rd");
    EXPECT_EQ(leaderPlace(113), "113th");
}
