#include "matchlink/Listener.h"
#include "matchlink/PeerUpdate.h"
#include "matchlink/roomlin.h"
#include "matchlink/roomlink.h"
#include "matchlink/tests/LinkFixture.h"

namespace {

using MatchLinkMessages = LinkTest;

// One message from the server and whether the booster button and the booster panel are shown after
// it.
struct Step {
    std::string text;
    bool button;
    bool panel;
};

// The scene is not reset between steps, so a row's result depends on the rows before it and their
// order matters. The sender is passed in because serverSays is a protected member of the fixture.
void runBoosterSteps(engine::SceneHarness& h, const std::vector<Step>& steps,
                     const std::function<void(const std::string&)>& say) {
    for (const auto& s : steps) {
        say(s.text);
        EXPECT_EQ(h.shown("BoosterBtn"), s.button) << s.text;
        EXPECT_EQ(h.shown("BoosterPanel"), s.panel) << s.text;
    }
}

// Here the button follows the BOOSTER count in the player's own roll. Activation by player 23
// changes nothing, while the player's own swaps the button for the panel. A turn, another player's
// roll or a finished roll hides both. Numbers may come quoted, as in "1" and "0", unreadable text
// leaves the screen as it was, and a wallet message does not bring the button back.
TEST_F(MatchLinkMessages, LudoBoosterFollowsDiceRollBoosters) {
    start("LudoLink");
    EXPECT_FALSE(h.shown("BoosterBtn"));
    EXPECT_FALSE(h.shown("BoosterPanel"));
    runBoosterSteps(
        h,
        {
            {R"({"TAG":"DICE_ROLL","PLAYER":"17","VALUE":3,"BOOSTER":2})", true, false},
            {R"({"TAG":"ACTIVE_BOOSTER","PLAYER":"23"})", true, false},
            {R"({"TAG":"ACTIVE_BOOSTER","PLAYER":"17"})", false, true},
            {R"({"TAG":"TURN","PLAYER":"23"})", false, false},
            {R"({"TAG":"DICE_ROLL","PLAYER":"17","VALUE":"5","BOOSTER":"1"})", true, false},
            {"not json at all", true, false},
            {R"({"TAG":"DICE_ROLL","PLAYER":"23","VALUE":5,"BOOSTER":4})", false, false},
            {R"({"TAG":"DICE_ROLL","PLAYER":"17","VALUE":5,"BOOSTER":"0"})", false, false},
            {R"({"TAG":"DICE_ROLL","PLAYER":"17","VALUE":5,"BOOSTER":3})", true, false},
            {R"({"TAG":"ACTIVE_BOOSTER","PLAYER":"17"})", false, true},
            {R"({"TAG":"DICE_ROLL_DONE_COMPLETE","PLAYER":"17","VALUE":5,"STEPS":[5]})", false,
             false},
            {R"({"TAG":"BOOSTER_WALLET","PLAYER":"17","VALUE":3})", false, false},
        },
        [this](const std::string& t) { serverSays(t); });
}

// Here the wallet amount decides instead of the roll: BOOSTER 0 in a roll leaves the button up,
// and so does a turn. Only the player's own wallet counts, so player 23's zero keeps the panel
// open while player 17's zero closes it.
TEST_F(MatchLinkMessages, SnakesBoosterFollowsTheWalletAndPractice) {
    start("SnakeLink");
    runBoosterSteps(h,
                    {
                        {R"({"TAG":"BOOSTER_WALLET","PLAYER":"17","VALUE":"3"})", true, false},
                        {R"({"TAG":"DICE_ROLL","PLAYER":"17","VALUE":5,"BOOSTER":0})", true, false},
                        {R"({"TAG":"ACTIVE_BOOSTER","PLAYER":"17"})", false, true},
                        {R"({"TAG":"BOOSTER_WALLET","PLAYER":"23","VALUE":0})", false, true},
                        {R"({"TAG":"BOOSTER_WALLET","PLAYER":"17","VALUE":0})", false, false},
                        {R"({"TAG":"BOOSTER_WALLET","PLAYER":"17","VALUE":2})", true, false},
                        {R"({"TAG":"TURN","PLAYER":"17"})", true, false},
                        {R"({"TAG":"DICE_ROLL_DONE_COMPLETE","PLAYER":"17","VALUE":5,"STEPS":[5]})",
                         false, false},
                    },
                    [this](const std::string& t) { serverSays(t); });
    // The button is hidden at this point, and the same wallet message brought it up before, so the
    // setting alone makes the difference.
    SecurePlayerPrefs::SetString("OFFLINE", "OFFLINE");
    serverSays(R"({"TAG":"BOOSTER_WALLET","PLAYER":"17","VALUE":2})");
    EXPECT_FALSE(h.shown("BoosterBtn")) << "no booster button at practice";
}

// The Ludo request names the player and the Snakes request does not. In both games a tap on a
// panel number is sent as a finished roll, with the number as text.
TEST_F(MatchLinkMessages, BoosterButtonsSendRequestsAndTheirValue) {
    start("LudoLink");
    serverSays(R"({"TAG":"DICE_ROLL","PLAYER":"17","VALUE":3,"BOOSTER":2})");
    h.tap("BoosterBtn");
    serverSays(R"({"TAG":"ACTIVE_BOOSTER","PLAYER":"17"})");
    h.tap("4");
    EXPECT_EQ(fake->chats,
              (std::vector<std::string>{R"({"TAG":"BOOSTER_REQUEST","PLAYER":"17"})",
                                        R"({"TAG":"DICE_ROLL_DONE","PLAYER":"17","VALUE":"4"})"}));

    start("SnakeLink");
    // The comparison below is for the Snakes link's messages alone.
    fake->clearCalls();
    h.controller<roomlin>("Canvas").BoosterRequest();
    serverSays(R"({"TAG":"ACTIVE_BOOSTER","PLAYER":"17"})");
    h.tap("5");
    EXPECT_EQ(fake->chats,
              (std::vector<std::string>{R"({"TAG":"BOOSTER_REQUEST"})",
                                        R"({"TAG":"DICE_ROLL_DONE","PLAYER":"17","VALUE":"5"})"}));
    EXPECT_EQ(h.controller<SeatStandIn>("currentPlayer").stops, 1) << "the local dice stop";
}

// Eight calls give six messages, since an empty chat line and an empty text are not sent. Numbers
// go out as text, and PLAYER_NAME carries the player's id "17", not the name passed in.
TEST_F(MatchLinkMessages, SendOperationsOfTheLink) {
    start("LudoLink");
    auto& link = h.controller<roomlink>("Canvas");
    link.sendTapDone(6);
    link.userSelectGoti(2, 5);
    link.recievedTurn();
    link.SendUserChat("Asha", "well played");
    link.SendUserChat("Asha", "");
    link.SendEmoji("Asha", "7");
    link.leaveGame();
    link.sendChat("");
    EXPECT_EQ(fake->chats,
              (std::vector<std::string>{
                  R"({"TAG":"DICE_ROLL_DONE","PLAYER":"17","VALUE":"6"})",
                  R"({"TAG":"SELECT_GOTI","POSITION":"2","STEPS":"5","PLAYER":"17"})",
                  R"({"TAG":"TURN_REQUEST_DONE"})",
                  R"({"TAG":"CHATTING_START","PLAYER_NAME":"17","CHAT_MSG":"well played"})",
                  R"({"TAG":"EMOJI","PLAYER_NAME":"17","EMOJI_NUMBER":"7"})",
                  R"({"TAG":"LEAVE_GAME"})"}));
}

// Of the four texts only the result sent by player 23 is dropped; the same text from "#server"
// passes. Chat and plain text are let through from a player.
TEST_F(MatchLinkMessages, ChatReachesTheHubOnlyFromTrustedSenders) {
    start("SnakeLink");
    const std::string win = R"({"TAG":"WINNER_PLAYERS","RESULT":"23","VALUE":"90"})";
    const std::string chat =
        R"({"TAG":"CHATTING_START","PLAYER_NAME":"23","CHAT_MSG":"meet me at the star"})";
    fake->chat("23", win);
    fake->chat("#server", win);
    fake->chat("23", chat);
    fake->chat("23", "not json");
    deliver();
    EXPECT_EQ(hub.messages, (std::vector<std::pair<std::string, std::string>>{
                                {"#server", win}, {"23", chat}, {"23", "not json"}}));
    // The Snakes & Ladders link logs each chat, but never the players' words.
    EXPECT_TRUE(
        h.log().contains(R"(23  :  {"TAG":"CHATTING_START","PLAYER_NAME":"23","CHAT_MSG":"***"})"));
    // The text "not json" has 8 characters, so the log gives its length in place of its words.
    EXPECT_TRUE(h.log().contains("23  :  (plain text, 8 bytes)"));
    EXPECT_FALSE(h.log().contains("meet me at the star"));
    EXPECT_FALSE(h.log().contains("not json"));
    EXPECT_FALSE(h.log().contains("23  :  " + win)) << "a dropped forgery is not even logged";
}

TEST_F(MatchLinkMessages, BinaryUpdatesFromOthersAreAnnounced) {
    start("LudoLink");
    // Builds an update as a peer would send it: the three values, then the player id in UTF-16
    // with the low byte first. The id "23" becomes the bytes 32 00 33 00 in hex.
    auto bytes = [](std::array<int, 3> v, std::u16string id) {
        auto b = PeerUpdate::encodeValues(v);
        for (char16_t c : id) {
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        return b;
    };
    // Only the first of the three may get through: the second carries the player's own id, and the
    // third is just five zero bytes. The -1 also shows that negative values survive the encoding.
    for (auto b :
         {bytes({3, 14, -1}, u"23"), bytes({1, 1, 1}, u"17"), std::vector<std::uint8_t>(5, 0)})
        fake->later([b](engine::RoomListener& l) { l.onUpdatePeersReceived(b); });
    deliver();
    ASSERT_EQ(hub.syncs.size(), 1u) << "own updates and broken ones are ignored";
    EXPECT_EQ(hub.syncs[0].first, "23");
    EXPECT_EQ(hub.syncs[0].second, (std::array<int, 3>{3, 14, -1}));
}

// The rows build on each other. A pause shows the notice for the side it concerns and leaves the
// other one alone. When player 23 resumes, only the opponent notice goes, but when the player
// resumes, both go, as the last row shows.
TEST_F(MatchLinkMessages, PauseNoticesShowOnLudoOnly) {
    struct Case {
        bool paused;
        const char* user;
        bool own;
        bool opponent;
    } cases[] = {{true, "23", false, true},
                 {true, "17", true, false},
                 {false, "23", true, false},
                 {true, "23", true, true},
                 {false, "17", false, false}};
    start("LudoLink");
    for (const auto& c : cases) {
        // The case is captured by copy because the lambda runs later, when the frame delivers it.
        fake->later([c](engine::RoomListener& l) {
            c.paused ? l.onUserPaused("R1", c.user, "app") : l.onUserResumed("R1", c.user, "app");
        });
        deliver();
        EXPECT_EQ(h.shown("ConnectionAbort"), c.own) << c.paused << c.user;
        EXPECT_EQ(h.shown("OpponentConnectionAbort"), c.opponent) << c.paused << c.user;
    }
    start("SnakeLink");
    fake->later([](engine::RoomListener& l) { l.onUserPaused("R1", "23", "app"); });
    deliver();
    EXPECT_FALSE(h.shown("OpponentConnectionAbort"));
}

// No frame runs between the two changes and the checks, so the link has to pass them on at once,
// one call for each.
TEST_F(MatchLinkMessages, OwnAppPauseIsToldToTheRoom) {
    start("LudoLink");
    fake->connectDone(0);
    deliver();
    h.engine().setAppPause(true);
    h.engine().setAppPause(false);
    EXPECT_EQ(fake->callsOf("pause").size(), 1u);
    EXPECT_EQ(fake->callsOf("resume").size(), 1u);
}

}  // namespace
