/*
 * Runs sender and text pairs through acceptMatchText. Texts from "#server" may carry server tags;
 * a player may send only player messages that name that player, while plain text passes because it
 * is no match message.
 */
#include "matchlink/TrustedSender.h"

#include <gtest/gtest.h>

namespace {

TEST(TrustedSender, OnlyTheServerMaySendServerMessages) {
    struct Case {
        const char* sender;
        const char* text;
        // Unknown tags, tagless JSON and an empty sender are expected to be refused, so a new
        // player message needs explicit acceptance before it gets through.
        bool accepted;
    } cases[] = {
        {"#server", R"({"TAG":"WINNER_PLAYER","VALUE":"90","RESULT":[]})", true},
        {"23", R"({"TAG":"WINNER_PLAYER","VALUE":"90","RESULT":[]})", false},
        {"23", R"({"TAG":"ROOM_PRICE","PLAYER_ID":"17","VALUE":"500"})", false},
        {"23", R"({"TAG":"SOMETHING_NEW"})", false},
        {"23", R"({"PLAYER":"23"})", false},
        {"23", R"({"TAG":"CHATTING_START","PLAYER_NAME":"23","CHAT_MSG":"hi"})", true},
        {"23", R"({"TAG":"EMOJI","PLAYER_NAME":"23","EMOJI_NUMBER":"4"})", true},
        // A player speaking in someone else's name.
        {"23", R"({"TAG":"CHATTING_START","PLAYER_NAME":"17","CHAT_MSG":"I resign"})", false},
        {"23", R"({"TAG":"DICE_ROLL_DONE","PLAYER":"17","VALUE":"6"})", false},
        // Plain text is no match message; every handler ignores it.
        {"23", "good game", true},
        {"", R"({"TAG":"TURN","PLAYER":"17"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acceptMatchText(c.sender, c.text), c.accepted) << c.sender << " " << c.text;
}

}  // namespace
