// Seating by colour, the turn clock, focus loss, missed-turn marks, fee labels and the
// names other players' messages may use as pictures.
#include "ludo/PlayerScript.h"
#include "ludo/SeatPrize.h"
#include "ludo/tests/LudoTableFixture.h"

namespace {

// Feeds room messages to an open table and reads back what each seat shows: who sits where, the
// turn clock, missed turns, fees and emoji. Each test opens the screen and seats players by colour
// before sending anything that names a player, because a message reaches a seat through the player
// id stored there. The clock tests then move time forward, either by running frames or, for a
// phone in the background, by moving a separate away clock. Tests with several cases open the
// screen again for each, so no seat state carries over.
nlohmann::json turn(const std::string& player) {
    return {{"TAG", "TURN"}, {"PLAYER", player}};
}
const engine::Color kRed{255, 0, 0, 255};
const engine::Color kBlack{0, 0, 0, 255};

}  // namespace

TEST_F(LudoTable, OpponentsSitByTheirColourAfterTheLocalOne) {
    // Seats 0, 1, 2 of the opponents: opposite, before and after the local colour.
    struct Case {
        int mine;
        // The seat follows from how far a colour lies after the local one, counting round from 4
        // to 1: two after is Opponent0, three is Opponent1, one is Opponent2. For local colour 2
        // that gives p4, p1 and p3.
        std::vector<std::string> seated;  // player id in Opponent0, 1, 2
    } cases[] = {
        {1, {"p3", "p4", "p2"}},
        {2, {"p4", "p1", "p3"}},
        {3, {"p1", "p2", "p4"}},
        {4, {"p2", "p3", "p1"}},
    };
    for (const auto& c : cases) {
        open();
        std::vector<std::pair<std::string, int>> others;
        // The others are listed in plain colour order, which is never the expected seat order. For
        // local colour 1 the list is p2, p3, p4 and the seats hold p3, p4, p2.
        for (int color = 1; color <= 4; ++color)
            if (color != c.mine) others.push_back({"p" + std::to_string(color), color});
        seat(c.mine, others);
        EXPECT_EQ(h.controller<GameScene>("Canvas").myIndex, c.mine);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "Opponent" + std::to_string(i);
            EXPECT_TRUE(h.shown(name)) << "local colour " << c.mine << ", " << name;
            EXPECT_EQ(seatOf(name).Player_ID, c.seated[i]) << "local colour " << c.mine;
            EXPECT_EQ(textAt(name + "/userName"), "P" + c.seated[i]);
        }
        EXPECT_EQ(seatOf("CurrentPlayer").Player_ID, "17");
        EXPECT_EQ(textAt("CurrentPlayer/userName"), "Asha");
    }
}

TEST_F(LudoTable, WithoutTheLocalEntryColoursSitAsIfTheLocalOneWereZero) {
    open();
    // No entry has the local id 17, so the local colour stays 0. Colour 1 then counts as one after
    // it and lands in Opponent2, while colour 4 takes neither of the other two seats.
    says({{"TAG", "ROOM_INFO"},
          {"ROOM_DATA",
           {{{"PLAYER_ID", "p1"}, {"COLOR", "1"}}, {{"PLAYER_ID", "p4"}, {"COLOR", "4"}}}}});
    h.frames(2);
    EXPECT_EQ(h.controller<GameScene>("Canvas").myIndex, 0);
    EXPECT_EQ(seatOf("Opponent2").Player_ID, "p1");
    EXPECT_FALSE(h.shown("Opponent0"));
    EXPECT_FALSE(h.shown("Opponent1"));
}

TEST_F(LudoTable, OpponentGotisBelongToTheSeatedPlayerAndItsPictureFollowsThePictureRule) {
    open();
    // COLOR comes both as a string and as a number, and both must seat the player. Of the two PIC
    // values, "AVTAR-7" maps to "Avtar/7" and the one with a path falls back to the default
    // picture.
    nlohmann::json data = {
        {{"PLAYER_ID", "17"}, {"COLOR", "1"}},
        {{"PLAYER_ID", "30"}, {"COLOR", 3}, {"DISPLAY_NAME", "ravi"}, {"PIC", "AVTAR-7"}},
        {{"PLAYER_ID", "31"}, {"COLOR", 2}, {"PIC", "AVTAR-../../etc/x"}}};
    says({{"TAG", "ROOM_INFO"}, {"ROOM_DATA", data}});
    h.frames(2);
    EXPECT_EQ(goti("Opponent0/Goti4").playerName, "30");
    EXPECT_EQ(goti("Opponent0/Goti4").index, 4);
    EXPECT_EQ(spriteAt("Opponent0/Image"), "Avtar/7");
    EXPECT_EQ(spriteAt("Opponent2/Image"), "images/user-default") << "not a shipped avatar";
    EXPECT_EQ(goti("CurrentPlayer/Goti2").playerName, "17");
    // The local entry above has no PIC, so this picture does not come from the message.
    EXPECT_EQ(spriteAt("CurrentPlayer/Image"), "Avtar/3");
}

TEST_F(LudoTable, TheTurnClockCountsDownBlackThenRedWithTheClockSound) {
    open();
    seat(1, {{"30", 3}});
    says(turn("17"));
    EXPECT_EQ(textAt("CurrentPlayer/TimerText"), "30");
    EXPECT_TRUE(shownAt("CurrentPlayer/TimerBg"));
    EXPECT_EQ(colorAt("CurrentPlayer/TimerText"), kBlack);
    // The half second keeps the checks between two ticks: 19 ticks have passed and 30 - 19 is 11,
    // the last black value.
    h.seconds(19.5);
    EXPECT_EQ(textAt("CurrentPlayer/TimerText"), "11");
    EXPECT_EQ(colorAt("CurrentPlayer/TimerText"), kBlack);
    EXPECT_EQ(events.clockSounds, 0);
    h.seconds(1);
    EXPECT_EQ(textAt("CurrentPlayer/TimerText"), "10");
    EXPECT_EQ(colorAt("CurrentPlayer/TimerText"), kRed);
    h.seconds(9);
    EXPECT_EQ(textAt("CurrentPlayer/TimerText"), "1");
    // One sound for each label from 10 down to 1.
    EXPECT_EQ(events.clockSounds, 10);
    // The clock runs out in this stretch. Reaching 0 turns the label black again and adds no
    // sound.
    h.seconds(5);
    EXPECT_EQ(textAt("CurrentPlayer/TimerText"), "0") << "the label stops at 0";
    EXPECT_EQ(colorAt("CurrentPlayer/TimerText"), kBlack);
    EXPECT_EQ(events.clockSounds, 10);

    says(turn("30"));  // the opponent's clock runs without the sound
    EXPECT_FALSE(shownAt("CurrentPlayer/TimerBg"));
    EXPECT_EQ(textAt("Opponent0/TimerText"), "30");
    h.seconds(25);
    EXPECT_EQ(textAt("Opponent0/TimerText"), "5");
    EXPECT_EQ(events.clockSounds, 10);
}

TEST_F(LudoTable, TimeAwayFromTheAppIsTakenOffTheClockInWholeSecondsUpToWhatIsLeft) {
    struct Case {
        // From 26, an absence of 12.4 seconds takes off 12 and the next tick shows 13; 0.5 takes
        // off nothing and gives 25. Where frames keep running for 6 seconds the clock reaches 20
        // by itself and then 19, so that time must not be taken off a second time.
        double away;
        bool framesRunMeanwhile;  // the desktop keeps running; a phone does not
        std::string next;         // the label at the first tick back
    } cases[] = {
        {12.4, false, "13"}, {60, false, "0"}, {75, false, "0"},
        {0.5, false, "25"},  {6, true, "19"},
    };
    for (const auto& c : cases) {
        open();
        seat(1, {{"30", 3}});
        says(turn("17"));
        h.seconds(4.5);  // 30 .. 26 shown
        ASSERT_EQ(textAt("CurrentPlayer/TimerText"), "26");
        h.engine().setAppFocus(false);
        // With frames running, time passes through the engine as usual. Otherwise only the away
        // clock moves, as on a phone that stops drawing.
        if (c.framesRunMeanwhile)
            h.seconds(c.away);
        else
            awayClock += c.away;
        h.engine().setAppFocus(true);
        const std::string before = textAt("CurrentPlayer/TimerText");
        // Waits for the label to change, because the cases expect the value at the first tick
        // after the return and not the one shown on return.
        h.runUntil([&] { return textAt("CurrentPlayer/TimerText") != before; }, 2);
        EXPECT_EQ(textAt("CurrentPlayer/TimerText"), c.next) << "away " << c.away;
        // Put back so the next case starts with no time away.
        awayClock = 0;
    }
}

TEST_F(LudoTable, MissedTurnsGreyTheMarksOfThatPlayerOnly) {
    open();
    seat(1, {{"30", 3}, {"31", 2}});
    // VALUE is the number of turns missed, so 2 greys the first two marks of player 30 and leaves
    // the third green.
    says({{"TAG", "TURN_MISS"}, {"PLAYER_ID", "30"}, {"VALUE", "2"}, {"ROOM_MESSAGE", "x"}});
    const engine::Color grey{128, 128, 128, 255}, green{0, 255, 0, 255};
    EXPECT_EQ(colorAt("Opponent0/TurnMiss1"), grey);
    EXPECT_EQ(colorAt("Opponent0/TurnMiss2"), grey);
    EXPECT_EQ(colorAt("Opponent0/TurnMiss3"), green);
    EXPECT_EQ(colorAt("Opponent2/TurnMiss1"), green);
    says({{"TAG", "TURN_MISS"}, {"PLAYER_ID", "31"}, {"VALUE", "0"}});
    EXPECT_EQ(colorAt("Opponent2/TurnMiss1"), green) << "0 is ignored";
}

TEST_F(LudoTable, FeeLabelsShowTheStakeAndThePrizeTheServerPaysForTheTable) {
    struct Case {
        // The prize is the stakes of all seats less a tenth: 2 x 50 is 100 and pays 90, 4 x 250 is
        // 1000 and pays 900.
        int type, fee;
        std::string earn;
    } cases[] = {{GameConstantData::OneToOne, 50, "Earn Amount : 90"},
                 {GameConstantData::OneToOne, 100, "Earn Amount : 180"},
                 {GameConstantData::OneToFour, 250, "Earn Amount : 900"}};
    for (const auto& c : cases) {
        // Type and fee are set before the screen opens, since both decide what the labels say.
        GameConstantData::GameType = c.type;
        GameConstantData::entryFee = c.fee;
        open();
        seat(1, {{"30", 3}});
        says({{"TAG", "FEE_SUBMIT"}, {"PLAYER", "30"}});
        EXPECT_EQ(textAt("Opponent0/investAmount"), "Invest Amount  : " + std::to_string(c.fee));
        EXPECT_EQ(textAt("Opponent0/earnAmount"), c.earn);
        EXPECT_EQ(textAt("CurrentPlayer/earnAmount"), "") << "another player's fee";
        EXPECT_NE(h.object("Opponent0").child("CoinImage"), nullptr) << "a coin flies to the stake";
        h.seconds(1.6);
        EXPECT_EQ(h.object("Opponent0").child("CoinImage"), nullptr) << "and is gone";
    }
    // The same sums asked of the function directly, with the number of seats as its second
    // argument.
    EXPECT_EQ(ludo::seatPrize(50, 2), 90);
    EXPECT_EQ(ludo::seatPrize(250, 4), 900);
}

TEST_F(LudoTable, EmojiFromOtherPlayersShowOnlyPicturesWeShip) {
    open();
    seat(1, {{"30", 3}});
    // Refused names go first, while the seat has no emoji yet, so a single accepted one would
    // show.
    for (const std::string bad : {"../../../etc/passwd", "E_99", "", "Avtar/3"}) {
        says({{"TAG", "EMOJI"}, {"PLAYER_NAME", "30"}, {"EMOJI_NUMBER", bad}});
        EXPECT_FALSE(shownAt("Opponent0/Emoji")) << bad;
    }
    says({{"TAG", "EMOJI"}, {"PLAYER_NAME", "30"}, {"EMOJI_NUMBER", "E_4"}});
    EXPECT_TRUE(shownAt("Opponent0/Emoji"));
    EXPECT_EQ(spriteAt("Opponent0/Emoji"), "Emoji/E_4");
    // The picture must go away by itself within 3.1 seconds, with no further message.
    h.seconds(3.1);
    EXPECT_FALSE(shownAt("Opponent0/Emoji"));
}
