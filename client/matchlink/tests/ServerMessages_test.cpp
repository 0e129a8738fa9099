/*
 * Feeds JSON texts through MatchMessage::parse and the typed read functions, then checks whether a
 * message comes back and what its fields hold. The cases fix the reading rules: numbers may arrive
 * as text, ids stay text, and a wrong tag or a missing or malformed required field gives an empty
 * result, not a half-filled message. One unreadable element makes the whole list fail.
 */
#include "matchlink/ServerMessages.h"

#include <gtest/gtest.h>

using namespace ServerMessages;

namespace {

// Dereferences the parse result unchecked, so pass only text that MatchMessage::parse accepts.
MatchMessage msg(const char* text) {
    return *MatchMessage::parse(text);
}

TEST(ServerMessages, NumbersMayArriveAsNumbersOrText) {
    // The two texts swap which fields are quoted, so PLAYER, VALUE and BOOSTER are each read once
    // as a number and once as text, with the same outcome.
    for (const char* text : {R"({"TAG":"DICE_ROLL","PLAYER":"9","VALUE":6,"BOOSTER":2})",
                             R"({"TAG":"DICE_ROLL","PLAYER":9,"VALUE":"6","BOOSTER":"2"})"}) {
        auto d = DiceRoll::read(msg(text));
        ASSERT_TRUE(d) << text;
        EXPECT_EQ(d->player, "9");
        EXPECT_EQ(d->value, 6);
        EXPECT_EQ(d->booster, 2);
    }
}

TEST(ServerMessages, WrongTagOrMissingRequiredFieldReadsNothing) {
    EXPECT_FALSE(DiceRoll::read(msg(R"({"TAG":"TURN","PLAYER":"9","VALUE":6})")));
    EXPECT_FALSE(DiceRoll::read(msg(R"({"TAG":"DICE_ROLL","PLAYER":"9"})")));
    // VALUE is present here, but "ten" is not a number, so it counts the same as a missing field.
    EXPECT_FALSE(RoomPrice::read(msg(R"({"TAG":"ROOM_PRICE","PLAYER_ID":"9","VALUE":"ten"})")));
    EXPECT_FALSE(TurnMiss::read(msg(R"({"TAG":"TURN_MISS","VALUE":1})")));
    // The 6 is readable and the "?" is not; the message is refused rather than returned with a
    // shortened list.
    EXPECT_FALSE(
        ReadyGoti::read(msg(R"({"TAG":"READY_GOTI","PLAYER":"9","POSITION":1,"STEPS":[6,"?"]})")));
    // PlayerNotice serves several tags, so the caller names the one it expects; the same text is
    // refused for FEE_SUBMIT and accepted for TURN.
    EXPECT_FALSE(PlayerNotice::read(msg(R"({"TAG":"TURN","PLAYER":"9"})"), "FEE_SUBMIT"));
    EXPECT_TRUE(PlayerNotice::read(msg(R"({"TAG":"TURN","PLAYER":"9"})"), "TURN"));
}

TEST(ServerMessages, MoveGotiJumpIsOptionalButMustBeABoolean) {
    struct Case {
        const char* jump;
        // An empty optional means the read itself must fail, which is different from a jump that
        // reads as false.
        std::optional<bool> expected;
    } cases[] = {{"", false},
                 {R"(,"jump":true)", true},
                 {R"(,"jump":"false")", false},
                 {R"(,"jump":"sometimes")", {}}};
    for (const auto& c : cases) {
        // An empty c.jump leaves the field out altogether; the other cases bring their own leading
        // comma, so the text stays valid JSON.
        std::string text = std::string(R"({"TAG":"MOVE_GOTI","PLAYER":"9","FROM_POSITION":"2",)") +
                           R"("LAST_POSITION":"-1","TO_POSITION":0)" + c.jump + "}";
        auto m = MoveGoti::read(*MatchMessage::parse(text));
        ASSERT_EQ(m.has_value(), c.expected.has_value()) << text;
        if (!m) continue;
        EXPECT_EQ(m->jump, *c.expected);
        EXPECT_EQ(m->fromPosition, 2);
        EXPECT_EQ(m->lastPosition, -1);
    }
}

TEST(ServerMessages, RoomInfoEntriesKeepOrderAndOptionalColour) {
    auto info = RoomInfo::read(msg(
        R"({"TAG":"ROOM_INFO","ROOM_DATA":[)"
        R"({"PLAYER_ID":"4","DISPLAY_NAME":"ravi","PIC":"","TOTAL_MATCH":"10","WON_MATCH":2,"COLOR":"3"},)"
        R"({"PLAYER_ID":"5","DISPLAY_NAME":"mia","PIC":"AVTAR-1","TOTAL_MATCH":0,"WON_MATCH":0}]})"));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->players.size(), 2u);
    EXPECT_EQ(info->players[0].playerId, "4");
    EXPECT_EQ(info->players[0].totalMatch, 10);
    EXPECT_EQ(info->players[0].color, 3);
    EXPECT_EQ(info->players[1].pic, "AVTAR-1");
    // The second entry has no COLOR, which must stay distinguishable from a colour numbered 0.
    EXPECT_EQ(info->players[1].color, std::nullopt);
    // ROOM_DATA is a list here, but its element is a string and not an object, so the whole
    // message is refused.
    EXPECT_FALSE(RoomInfo::read(msg(R"({"TAG":"ROOM_INFO","ROOM_DATA":["4"]})")));
}

TEST(ServerMessages, ResultsOfBothGames) {
    auto ludo = WinnerPlayer::read(msg(
        R"({"TAG":"WINNER_PLAYER","VALUE":"90","RESULT":[{"PLAYER_ID":"4","POSITION":"1","DISPLAY_NAME":"ravi"},)"
        R"({"PLAYER_ID":"5","POSITION":2,"DISPLAY_NAME":"mia"}]})"));
    ASSERT_TRUE(ludo);
    EXPECT_EQ(ludo->value, "90");
    ASSERT_EQ(ludo->result.size(), 2u);
    // POSITION arrived as the number 2 and is kept as text, the reverse of the numeric fields
    // above.
    EXPECT_EQ(ludo->result[1].position, "2");

    auto snakes = WinnerPlayers::read(msg(R"({"TAG":"WINNER_PLAYERS","RESULT":"5","VALUE":18})"));
    ASSERT_TRUE(snakes);
    EXPECT_EQ(snakes->result, "5");
    EXPECT_EQ(snakes->value, "18");
}

TEST(ServerMessages, DiceCompleteAndGotiWin) {
    auto d = DiceRollDoneComplete::read(
        msg(R"({"TAG":"DICE_ROLL_DONE_COMPLETE","PLAYER":"4","VALUE":"6","STEPS":["6",6,"2"]})"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->steps, (std::vector<int>{6, 6, 2}));

    auto w = GotiWin::read(
        msg(R"({"TAG":"GOTI_WIN","PLAYER":"4","PLAYER_ID":"4","FROM_POSITION":"3"})"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->playerId, "4");
    EXPECT_EQ(w->fromPosition, 3);
}

}  // namespace
