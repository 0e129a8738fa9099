// Chat, emoji and sounds on the real "GameScene": what the local player sends, what the
// room's echo shows on which seat, and which clips the hub's events play.
#include "ludo/tests/LudoTableFixture.h"
#include "match/ChatPanel.h"
#include "match/EmojiScript.h"
#include "match/SoundScript.h"

namespace {

// Checks chat lines, emoji and sound clips on a table where the local player, id 17, sits against
// player 30. A tap or key press sends a message that the fake room client keeps; the test then
// hands that text back with echo(), and only then may a bubble or picture appear on the sender's
// seat. Sounds take a shorter path: the hub's events are raised directly and the played clips are
// read from the engine. Setup deals first and clears the recorded calls last, so joining and
// dealing do not count among a test's own calls.
class MatchChat : public LudoTable {
  protected:
    void SetUp() override {
        LudoTable::SetUp();
        open();
        seat(1, {{"30", 3}});
        says({{"TAG", "START_DEAL"}});
        h.frames(1);
        fake->clearCalls();
    }
    // The room relays a player's message to everyone, the sender included.
    void echo(const std::string& sender, const std::string& text) {
        // The text arrives as an ordinary room message from that sender, and the two frames let
        // the scene handle it before a test looks at the seats.
        fake->chat(sender, text);
        h.frames(2);
    }
};

}  // namespace

TEST_F(MatchChat, ALineWithQuotesBackslashesAndNewlinesComesBackOnTheSendersSeatAsTyped) {
    // The line ends in text that looks like a WINNER_PLAYER message. Pasted into the JSON without
    // escaping, its quotes would break the message or add a second TAG.
    const std::string line = "he said \"hi\" \\o/\nC:\\temp\\n {\"TAG\":\"WINNER_PLAYER\"}";
    h.tap("ChatBtn");
    ASSERT_TRUE(h.shown("ChatPanel"));
    ASSERT_TRUE(h.shown("ClosePanel"));
    EXPECT_TRUE(h.engine().textEntry().visible()) << "the keyboard opens for a new line";
    // A pasted line reaches the field whole (the keyboard itself types no line breaks).
    h.engine().textEntry().cancel();
    h.object("ChatInput").input()->text = line;
    h.tap("SendButton");
    ASSERT_EQ(sent("CHATTING_START").size(), 1u);
    const auto message = sent("CHATTING_START")[0];
    EXPECT_EQ(message["CHAT_MSG"], line);
    EXPECT_EQ(message["PLAYER_NAME"], "17") << "the sender's id, not the name";
    h.seconds(0.25);
    EXPECT_FALSE(h.shown("ChatPanel"));
    EXPECT_FALSE(h.shown("ClosePanel"));

    // The exact string the client sent is handed back, not a rebuilt one, so the check covers both
    // the writing and the reading of the special characters.
    echo("17", fake->chats[0]);
    EXPECT_TRUE(shownAt("CurrentPlayer/ChatBox"));
    EXPECT_EQ(textAt("CurrentPlayer/ChatMsg"), line);
    EXPECT_FALSE(shownAt("Opponent0/ChatBox")) << "only the sender's seat";
    h.seconds(3.1);
    EXPECT_FALSE(shownAt("CurrentPlayer/ChatBox"));
}

TEST_F(MatchChat, AnEmptyLineIsNotSentAndTheKeyboardsDoneSendsTheTypedOne) {
    h.tap("ChatBtn");
    h.tap("SendButton");
    // Half a second is twice the wait after which the test above finds the panel closed, so a
    // panel that was going to close would be gone by now.
    h.seconds(0.5);
    EXPECT_TRUE(sent("CHATTING_START").empty());
    EXPECT_TRUE(h.shown("ChatPanel")) << "the panel stays open";

    h.engine().textEntry().type("good luck");
    h.frames(1);
    EXPECT_EQ(h.inputText("ChatInput"), "good luck");
    h.engine().textEntry().done();
    h.frames(1);
    ASSERT_EQ(sent("CHATTING_START").size(), 1u);
    EXPECT_EQ(sent("CHATTING_START")[0]["CHAT_MSG"], "good luck");
    h.seconds(0.5);
    EXPECT_FALSE(h.shown("ChatPanel"));
    // Counted again after the panel has closed, so a second send caused by the closing would show
    // up here.
    EXPECT_EQ(sent("CHATTING_START").size(), 1u) << "sent once";

    h.tap("ChatBtn");
    h.frames(1);
    EXPECT_EQ(h.inputText("ChatInput"), "") << "a new line starts empty";
}

TEST_F(MatchChat, AnEmojiTapSendsItsNameAndClosesThePicker) {
    h.tap("EmojiBtn");
    ASSERT_TRUE(h.shown("EmojiPanel"));
    EXPECT_EQ(h.sprite("E_9"), "Emoji/E_9");
    h.tap("E_5");
    ASSERT_EQ(sent("EMOJI").size(), 1u);
    EXPECT_EQ(sent("EMOJI")[0]["EMOJI_NUMBER"], "E_5");
    EXPECT_EQ(sent("EMOJI")[0]["PLAYER_NAME"], "17");
    EXPECT_FALSE(h.shown("EmojiPanel"));
    EXPECT_FALSE(h.shown("ClosePanel"));

    h.tap("EmojiBtn");
    auto& picker = h.controller<EmojiScript>("EmojiPanel");
    EXPECT_EQ(picker.count, 0) << "opening the picker resets the count";
    // The handler is called by its name, and its number must reach both the count and the message:
    // 12 gives "E_12". back() is needed because the earlier "E_5" is still in the list.
    ASSERT_TRUE(picker.call("Emoji12Action"));
    EXPECT_EQ(picker.count, 12);
    EXPECT_EQ(sent("EMOJI").back()["EMOJI_NUMBER"], "E_12");

    echo("17", sent("EMOJI").back().dump());
    EXPECT_TRUE(shownAt("CurrentPlayer/Emoji")) << "shown from the room's echo";
    EXPECT_EQ(spriteAt("CurrentPlayer/Emoji"), "Emoji/E_12");
    auto fromOpponent = sent("EMOJI").back();
    fromOpponent["PLAYER_NAME"] = "30";  // the room names the sender
    // Only PLAYER_NAME differs from the echo above, so the seat must follow the sender in the
    // message. Colour 3 is two after the local colour 1, which is the Opponent0 seat.
    echo("30", fromOpponent.dump());
    EXPECT_TRUE(shownAt("Opponent0/Emoji")) << "player 30 sits opposite";
    EXPECT_EQ(spriteAt("Opponent0/Emoji"), "Emoji/E_12");
}

TEST_F(MatchChat, OnlyTheTwelveEmojiNamesFromOtherPlayersShowAPicture) {
    // Near misses of the valid names: numbers just outside 1 to 12, a leading zero, the wrong
    // case, trailing white space, nothing at all, and paths to other pictures.
    for (const char* name : {"E_13", "E_0", "E_01", "e_1", "E_1 ", "", "Avtar/3", "../Emoji/E_1",
                             "images/user-default", "Dices/dice_6", "E_1\n"}) {
        echo(
            "30",
            nlohmann::json{{"TAG", "EMOJI"}, {"PLAYER_NAME", "30"}, {"EMOJI_NUMBER", name}}.dump());
        EXPECT_FALSE(shownAt("Opponent0/Emoji")) << "\"" << name << "\"";
    }
    // The valid name comes last. An emoji shown earlier could hide a wrongly accepted name, and
    // this one proves that the seat does react to such a message.
    echo("30", R"({"TAG":"EMOJI","PLAYER_NAME":"30","EMOJI_NUMBER":"E_3"})");
    EXPECT_TRUE(shownAt("Opponent0/Emoji"));
}

TEST_F(MatchChat, EachEventPlaysItsClipOnOneSourceAndNothingWhenSoundIsOff) {
    auto& audio = h.engine().audio();
    EXPECT_EQ(h.controller<SoundScript>("SoundPlayer").soundOn, 0);
    GameDelegate::showMoveGoti(3);
    GameDelegate::StartClappingSound();
    EXPECT_TRUE(audio.played().empty()) << "\"SOUND_ON\" never written counts as off";

    SecurePlayerPrefs::SetInt("SOUND_ON", 1);
    h.frames(1);
    GameDelegate::showMoveGoti(3);
    EXPECT_TRUE(audio.played().empty()) << "the setting is read when the screen opens";

    // Loading the scene again makes the sound player read the setting written above.
    h.load("GameScene");
    // Clips played up to this point are left out of the comparison below.
    const std::size_t before = audio.played().size();
    GameDelegate::showMoveGoti(3);
    GameDelegate::showRollDice("4");
    GameDelegate::showCloseGoti();
    GameDelegate::showPlayerTurn("17");
    GameDelegate::StartTimerSound();
    GameDelegate::StartClappingSound();
    GameDelegate::StartCutGotiSound();
    GameDelegate::showPlayerSnakeMove(40);
    GameDelegate::showPlayerLadderMove(12);
    const std::vector<std::string> expected = {"GotiSound",  "DiceSound",     "closeSound",
                                               "ClockSound", "ClappingSound", "CutGotiSound",
                                               "snakeSound", "ladderSound"};
    // Nine events must give exactly these eight clips in this order; showPlayerTurn is the silent
    // one. A handler that answered twice would fail here too.
    EXPECT_EQ(std::vector<std::string>(audio.played().begin() + before, audio.played().end()),
              expected)
        << "a turn plays nothing";
    for (const auto& clip : expected) EXPECT_TRUE(h.engine().resources().hasSound(clip)) << clip;
    EXPECT_TRUE(h.engine().resources().hasSound("TurnSound"));
}
