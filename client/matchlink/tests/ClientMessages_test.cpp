/*
 * Pins the exact JSON texts the client sends, and checks that chat with broken UTF-8 still yields
 * a message.
 */
#include "matchlink/ClientMessages.h"

#include <gtest/gtest.h>

namespace {

// Compares whole strings, so a changed field order, a number without quotes or an extra field
// fails. The game request also expects match counts of 12 and 3, which are not among the arguments
// passed here.
TEST(ClientMessages, TagFirstFieldsInOrderEveryValueText) {
    struct Case {
        std::string built;
        const char* expected;
    } cases[] = {
        {ClientMessages::gameRequest("250", "Asha", "AVTAR-3", "17"),
         R"({"TAG":"GAME_REQUEST","COIN":"250","DISPLAY_NAME":"Asha","PIC":"AVTAR-3",)"
         R"("PLAYER_ID":"17","TOTAL_MATCH":"12","WON_MATCH":"3"})"},
        {ClientMessages::diceRollDone("17", 6),
         R"({"TAG":"DICE_ROLL_DONE","PLAYER":"17","VALUE":"6"})"},
        {ClientMessages::diceRollDone("17", "4"),
         R"({"TAG":"DICE_ROLL_DONE","PLAYER":"17","VALUE":"4"})"},
        {ClientMessages::selectGoti(2, 5, "17"),
         R"({"TAG":"SELECT_GOTI","POSITION":"2","STEPS":"5","PLAYER":"17"})"},
        {ClientMessages::turnRequestDone(), R"({"TAG":"TURN_REQUEST_DONE"})"},
        {ClientMessages::boosterRequest("17"), R"({"TAG":"BOOSTER_REQUEST","PLAYER":"17"})"},
        {ClientMessages::boosterRequest(), R"({"TAG":"BOOSTER_REQUEST"})"},
        {ClientMessages::leaveGame(), R"({"TAG":"LEAVE_GAME"})"},
        {ClientMessages::chattingStart("17", "hi \"all\""),
         R"({"TAG":"CHATTING_START","PLAYER_NAME":"17","CHAT_MSG":"hi \"all\""})"},
        {ClientMessages::emoji("17", "4"),
         R"({"TAG":"EMOJI","PLAYER_NAME":"17","EMOJI_NUMBER":"4"})"},
    };
    // EXPECT_EQ lets the remaining rows run after a failure.
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

// The byte 0xFF can never occur in valid UTF-8, and the JSON library throws on it by default when
// writing.
TEST(ClientMessages, BrokenUtf8InChatIsReplacedNotThrown) {
    std::string built;
    EXPECT_NO_THROW(built = ClientMessages::chattingStart("17", "bad \xff byte"));
    // Checks only the part before the broken byte, leaving the form of the replacement open.
    EXPECT_NE(built.find("\"CHAT_MSG\":\"bad "), std::string::npos);
}

}  // namespace
