/*
 * Checks how a link gets over a lost connection. Code 9 marks a drop and code 8 a recovery, but
 * the panel and the recovery attempts follow a check that runs every eight seconds, so the tests
 * move the clock around those checks. On Ludo a shown panel also starts a two-minute limit for the
 * session. The room search test skips the timing and looks at which step the link repeats after a
 * recovery.
 */
#include "matchlink/Listener.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/roomlink.h"
#include "matchlink/tests/LinkFixture.h"

namespace {

using MatchLinkRecovery = LinkTest;

// The start uses 1.1 seconds, so the waits reach about 8.1 and 16.1 seconds, just past two checks
// with one attempt each. After code 8 the panel stays until the check at 24 seconds, and the 200
// seconds that follow outlast the session limit to show that it was called off.
TEST_F(MatchLinkRecovery, DropShowsThePanelAtTheNextCheckAndRetriesEveryEightSeconds) {
    start("LudoLink");  // checks run at 0, 8, 16... seconds after the screen opened
    fake->connectDone(0);
    fake->connectDone(9);
    deliver();
    EXPECT_TRUE(h.controller<Listener>("Canvas").tempConnectionError);
    EXPECT_FALSE(h.shown("ConnectionAbort")) << "not before the next check";
    h.seconds(7);
    EXPECT_TRUE(h.shown("ConnectionAbort"));
    EXPECT_FALSE(h.shown("OpponentConnectionAbort"));
    EXPECT_EQ(fake->callsOf("recover").size(), 1u);
    h.seconds(8);
    EXPECT_EQ(fake->callsOf("recover").size(), 2u);

    fake->connectDone(8);
    deliver();
    EXPECT_EQ(hub.socket.back(), true);
    EXPECT_TRUE(h.shown("ConnectionAbort")) << "hidden at the next check";
    h.seconds(8);
    EXPECT_FALSE(h.shown("ConnectionAbort"));
    EXPECT_FALSE(h.controller<Listener>("Canvas").sessionExpiryPending());
    h.seconds(200);
    EXPECT_FALSE(h.shown("SessionExpire"));
    EXPECT_EQ(fake->callsOf("recover").size(), 2u);
}

// The limit counts from the panel at 8 seconds, not from the drop, and so ends at 128. The waits
// look at about 127 and 129 seconds.
TEST_F(MatchLinkRecovery, LudoSessionExpiresTwoMinutesAfterThePanelShows) {
    start("LudoLink");
    fake->connectDone(9);
    deliver();
    h.seconds(7);
    ASSERT_TRUE(h.shown("ConnectionAbort"));
    h.seconds(119);
    EXPECT_FALSE(h.shown("SessionExpire"));
    h.seconds(2);
    EXPECT_TRUE(h.shown("SessionExpire"));
}

// Twenty seconds take in the checks at 8 and 16, and both find the connection in order.
TEST_F(MatchLinkRecovery, DropRecoveredBeforeTheCheckNeverShowsThePanel) {
    start("LudoLink");
    fake->connectDone(9);
    deliver();
    fake->connectDone(8);
    deliver();
    h.seconds(20);
    EXPECT_FALSE(h.shown("ConnectionAbort"));
    EXPECT_TRUE(fake->callsOf("recover").empty());
}

// The first two cases differ only in the room the session comes back with. A room there means that
// the join worked and only its result was lost, so the link subscribes instead of searching again.
TEST_F(MatchLinkRecovery, DropDuringTheRoomSearchTakesUpTheStepThatWasLost) {
    struct Case {
        const char* lostWith;       // how far the search got before the drop
        const char* roomOfSession;  // the room the recovered session is in
        const char* expected;       // what the link asks for after code 8
    } cases[] = {
        {"search", "", "joinRoomWithProperties"},
        {"join result", "K7PQ2MZX", "subscribeRoom K7PQ2MZX"},
        {"game request", "K7PQ2MZX", "GAME_REQUEST"},
        {"server answer", "K7PQ2MZX", ""},
    };
    GameConstantData::GameType = GameConstantData::OneToOne;
    for (const auto& c : cases) {
        start("LudoLink");
        fake->connectDone(0);
        deliver();
        const std::string step = c.lostWith;
        if (step != "search" && step != "join result")
            fake->later([](engine::RoomListener& l) { l.onSubscribeRoomDone(0, "K7PQ2MZX"); });
        // Once the server has answered, nothing is left to repeat, so the expected text is empty.
        if (step == "server answer") fake->chat("#server", R"({"TAG":"ROOM_INFO","ROOM_DATA":[]})");
        deliver();
        fake->room = c.roomOfSession;
        fake->clearCalls();
        // Both codes arrive in the same frame, so no eight-second check falls between them.
        fake->connectDone(9);
        fake->connectDone(8);
        deliver();
        // Joins client calls and chat tags into one text, so an extra or repeated request fails
        // the comparison too.
        std::string asked;
        for (const auto& call : fake->calls)
            asked += call.op + (call.first.empty() ? "" : " " + call.first);
        for (const auto& chat : fake->chats) asked += MatchMessage::parse(chat)->tag();
        EXPECT_EQ(asked, c.expected) << "lost with the " << c.lostWith;
    }
}

// By this time, about 141 seconds in, a Ludo session would have ended at 128. The checks from 8 to
// 136 seconds give 17 attempts, so the link is still trying.
TEST_F(MatchLinkRecovery, SnakesHasNoSessionExpiry) {
    start("SnakeLink");
    fake->connectDone(9);
    deliver();
    h.seconds(140);
    EXPECT_TRUE(h.shown("ConnectionAbort"));
    EXPECT_GE(fake->callsOf("recover").size(), 17u);
}

}  // namespace
