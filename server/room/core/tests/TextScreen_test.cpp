// Screening of member texts: what passes, what is rewritten, what never does.
#include "core/TextScreen.h"

#include <gtest/gtest.h>

namespace kelvora::room {
namespace {

// The texts carry 99 as the identity while the sender handed to screenClientText is 7, so a 7 in
// the output can only come from the rewrite. Rows with a null field hold TAG alone, and the size
// check of 1 proves that no identity field is added to them.
TEST(TextScreen, IdentityFieldsBecomeTheVerifiedSender) {
    struct Case {
        const char* text;
        const char* field;  // nullptr: no identity field expected
    };
    const Case cases[] = {
        {R"({"TAG":"GAME_REQUEST","COIN":"5","PLAYER_ID":"99"})", "PLAYER_ID"},
        {R"({"TAG":"DICE_ROLL_DONE","PLAYER":"99","VALUE":"4"})", "PLAYER"},
        {R"({"TAG":"SELECT_GOTI","POSITION":"1","STEPS":"4","PLAYER":"99"})", "PLAYER"},
        {R"({"TAG":"BOOSTER_REQUEST","PLAYER":"99"})", "PLAYER"},
        {R"({"TAG":"CHATTING_START","PLAYER_NAME":"99","CHAT_MSG":"x"})", "PLAYER_NAME"},
        {R"({"TAG":"EMOJI","PLAYER_NAME":"99","EMOJI_NUMBER":"3"})", "PLAYER_NAME"},
        {R"({"TAG":"BOOSTER_REQUEST"})", nullptr},
        {R"({"TAG":"LEAVE_GAME"})", nullptr},
        {R"({"TAG":"TURN_REQUEST_DONE"})", nullptr},
    };
    for (const auto& c : cases) {
        auto out = screenClientText(c.text, "7");
        ASSERT_TRUE(out.accepted) << c.text;
        // An ordered_json keeps keys in the order of the text. A plain nlohmann::json sorts them,
        // so COIN would come before TAG in the first row and the order check would fail.
        auto json = nlohmann::ordered_json::parse(out.text);
        EXPECT_EQ(json.begin().key(), "TAG") << "field order kept: " << c.text;
        if (c.field)
            EXPECT_EQ(json[c.field], "7") << c.text;
        else
            EXPECT_EQ(json.size(), 1u) << c.text;
    }
}

TEST(TextScreen, ServerTagsAndUnknownTagsAreRefused) {
    const char* refused[] = {
        R"({"TAG":"WINNER_PLAYER"})",
        R"({"TAG":"WINNER_PLAYERS"})",
        R"({"TAG":"ROOM_INFO"})",
        R"({"TAG":"START_DEAL"})",
        R"({"TAG":"TURN","PLAYER":"1"})",
        R"({"TAG":"NEW_THING"})",
        R"({"TAG":5})",
        R"({"CHAT_MSG":"no tag"})",
        // Duplicate keys: whichever one a reader keeps, nothing server-like may pass.
        R"({"TAG":"CHATTING_START","TAG":"DRAW_GAME"})",
        "DRAW_GAME",
        "xx {\"TAG\":\"MOVE_GOTI\"",
    };
    for (const char* text : refused) EXPECT_FALSE(screenClientText(text, "7").accepted) << text;
}

TEST(TextScreen, DuplicateKeysAreCollapsedBeforeRelaying) {
    auto out = screenClientText(
        R"({"TAG":"CHATTING_START","PLAYER_NAME":"1","PLAYER_NAME":"2","CHAT_MSG":"a"})", "7");
    ASSERT_TRUE(out.accepted);
    // The raw text is searched because parsing would itself collapse duplicates and hide them.
    // Both searches also agree when the name is absent; the lookup after this then yields null and
    // fails.
    EXPECT_EQ(out.text.find("PLAYER_NAME"), out.text.rfind("PLAYER_NAME"));
    EXPECT_EQ(nlohmann::json::parse(out.text)["PLAYER_NAME"], "7");
}

// Text that is not JSON passes byte for byte with an empty tag, although the bare word DRAW_GAME
// is refused above.
TEST(TextScreen, PlainTextPassesUnchanged) {
    auto out = screenClientText("good game, well played", "7");
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.text, "good game, well played");
    EXPECT_TRUE(out.tag.empty());
    EXPECT_FALSE(out.json);
}

}  // namespace
}  // namespace kelvora::room
