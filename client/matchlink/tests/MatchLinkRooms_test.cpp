/*
 * Drives the two link scenes against a fake room client and checks which room requests, chats and
 * texts come out. A test writes the match settings and stored preferences, starts a scene, queues
 * a server answer on the fake, and lets deliver() carry it to the scene. The scene's reaction is
 * then read from the calls and chats the fake recorded, from the hub, or from the scene's text and
 * log. Settings have to be in place before start() or the answer that uses them, because they live
 * in statics and preferences, not in the test.
 */
#include "matchlink/Listener.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/roomlin.h"
#include "matchlink/roomlink.h"
#include "matchlink/tests/LinkFixture.h"

namespace {

using MatchLinkRooms = LinkTest;
using engine::RoomData;
using engine::RoomProperties;

// Writes one of two separate sets of statics and leaves the other untouched. The values outlast
// the call, so a loop over cases has to set them again on each pass.
void setMode(bool ludo, int type, int limit, int fee, int prize) {
    if (ludo) {
        GameConstantData::GameType = type;
        GameConstantData::UserLimit = limit;
        GameConstantData::entryFee = fee;
        GameConstantData::winingAmount = prize;
    } else {
        GameConstant::GameType = type;
        GameConstant::UserLimit = limit;
        GameConstant::entryFee = fee;
        GameConstant::winingAmount = prize;
    }
}

RoomData room(const std::string& id) {
    RoomData r;
    r.id = id;
    return r;
}

TEST_F(MatchLinkRooms, PropertiesCarryTheTableInOrder) {
    setMode(true, 1, 2, 10, 18);
    start("LudoLink");
    fake->connectDone(0);
    deliver();
    ASSERT_EQ(fake->callsOf("joinRoomWithProperties").size(), 1u);
    // The numbers go in as integers, but the seat count is the text "2", so the expected set has
    // to keep that difference in type.
    RoomProperties expected;
    expected.set("GameType", 1)
        .set("GAME_ENTRY", 10)
        .set("GAME_PRICE", 18)
        .set("UserLimit", "2")
        .set("DOMAIN", "http://api.test/app/v2.7/");
    EXPECT_EQ(fake->callsOf("joinRoomWithProperties")[0].properties, expected);
}

// Runs each combination of game, type and stored table type through a successful connect and
// compares the requests that follow. The user limit is set to 1 throughout, yet types 1 and 2 must
// send "2" and "4", which shows that their seat text follows the type and not the setting.
TEST_F(MatchLinkRooms, SearchOnConnectByModeAndTableType) {
    struct Case {
        bool ludo;
        int type;
        const char* tableType;
        std::vector<std::string> ops;  // room requests, in order
        std::string first;             // name of a created room / id of a joined one
        int maxUsers;
        // An empty userLimit or domain means the case does not check that property, not that the
        // property must be empty.
        std::string userLimit;
        std::string domain;
    } cases[] = {
        {true, 3, "ghjghg", {"createRoom"}, "Practice", 1, "1", "http://api.test/app/v2.7/"},
        {true, 1, "ghjghg", {"joinRoomWithProperties"}, "", 0, "2", ""},
        {true, 2, "ghjghg", {"joinRoomWithProperties"}, "", 0, "4", ""},
        {true, 4, "CREATE_TABLE", {"createRoom"}, "private", 2, "1", ""},
        {true, 4, "JOIN_TABLE", {}, "", 0, "", ""},
        {true,
         1,
         "FB_FRIEND_ONLINE",
         {"joinRoomWithProperties", "joinRoom"},
         "K7PQ2MZX",
         0,
         "",
         ""},
        {false, 3, "ghjghg", {"createRoom"}, "Practice", 1, "1", "http://api.test/app/vp3.4/"},
        {false, 1, "ghjghg", {"joinRoomWithProperties"}, "", 0, "2", "http://api.test/app/vp3.4/"},
        {false, 4, "CREATE_TABLE", {"createRoom"}, "private", 2, "1", ""},
        {false, 4, "JOIN_TABLE", {}, "", 0, "", ""},
        {false, 1, "FB_FRIEND_ONLINE", {"joinRoomWithProperties"}, "", 0, "2", ""},
    };
    for (const auto& c : cases) {
        std::string where =
            std::string(c.ludo ? "ludo " : "snakes ") + std::to_string(c.type) + " " + c.tableType;
        setMode(c.ludo, c.type, 1, 0, 0);
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", c.tableType);
        // Stored for all cases, but only the ludo friend case expects this id in a request, as the
        // argument of its joinRoom.
        SecurePlayerPrefs::SetString("ROOM_ID", "K7PQ2MZX");
        start(c.ludo ? "LudoLink" : "SnakeLink");
        // Drops what start() itself requested, so that ops holds just the requests caused by the
        // connect answer.
        fake->clearCalls();
        fake->connectDone(0);
        deliver();
        std::vector<std::string> ops;
        for (const auto& call : fake->calls) ops.push_back(call.op);
        EXPECT_EQ(ops, c.ops) << where;
        // The JOIN_TABLE cases expect no request at all, and calls.back() and calls.front() need
        // at least one.
        if (ops.empty()) continue;
        const auto& last = fake->calls.back();
        EXPECT_EQ(last.first, c.first) << where;
        EXPECT_EQ(last.maxUsers, c.maxUsers) << where;
        // First and last call differ only in the ludo friend case: the properties belong to the
        // search made first, the room id to the joinRoom after it. With a single request both
        // names refer to the same call.
        const auto& withProps = fake->calls.front();
        if (!c.userLimit.empty()) {
            EXPECT_EQ(withProps.properties.text("UserLimit"), c.userLimit) << where;
        }
        if (!c.domain.empty()) {
            EXPECT_EQ(withProps.properties.text("DOMAIN"), c.domain) << where;
        }
        // Entry 3 is UserLimit, since the properties keep the order GameType, GAME_ENTRY,
        // GAME_PRICE, UserLimit, DOMAIN.
        if (c.first == "Practice") {
            EXPECT_EQ(last.second, "Ludo") << where;
            // Practice keeps the seat count as a number, the other tables as text.
            EXPECT_TRUE(
                std::holds_alternative<long long>(withProps.properties.entries()[3].second));
        }
    }
}

// A join that fails makes the scene create a room itself, with name and seats chosen by type: type
// 2 gives "One2Four" with 4 seats, although the limit set here is 1. Type 4 with JOIN_TABLE must
// create nothing; its empty name marks that in the table.
TEST_F(MatchLinkRooms, FailedJoinCreatesTheRoomForTheMode) {
    struct Case {
        int type;
        std::string name;
        int maxUsers;
        std::string userLimit;
    } cases[] = {
        {1, "One2One", 2, "2"}, {2, "One2Four", 4, "4"}, {3, "Practice", 1, "1"}, {4, "", 0, ""}};
    for (const auto& c : cases) {
        setMode(true, c.type, 1, 10, 18);
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", c.type == 4 ? "JOIN_TABLE" : "ghjghg");
        start("LudoLink");
        fake->clearCalls();
        // Any nonzero code would be a failure here; the room data is empty because no room was
        // found.
        fake->later([](engine::RoomListener& l) { l.onJoinRoomDone(2, RoomData{}); });
        deliver();
        auto creates = fake->callsOf("createRoom");
        if (c.name.empty()) {
            EXPECT_TRUE(creates.empty()) << "a private table waits for the code";
            continue;
        }
        // Stops the test before creates[0] is read from an empty list.
        ASSERT_EQ(creates.size(), 1u) << c.type;
        EXPECT_EQ(creates[0].first, c.name);
        EXPECT_EQ(creates[0].second, c.type == 3 ? "Ludo" : "ludo");
        EXPECT_EQ(creates[0].maxUsers, c.maxUsers);
        EXPECT_EQ(creates[0].properties.text("UserLimit"), c.userLimit);
        // The fee was set as the number 10; text() gives its decimal form.
        EXPECT_EQ(creates[0].properties.text("GAME_ENTRY"), "10");
    }
}

// Plays the whole chain by hand. Each successful answer triggers exactly the next step: create
// leads to joinRoom, join to subscribeRoom, and subscribe to the first chat. The fake answers
// nothing by itself here, so every step can be checked before the next answer is queued.
TEST_F(MatchLinkRooms, CreatedThenJoinedThenSubscribedThenTheGameIsRequested) {
    setMode(true, 1, 2, 10, 18);
    start("LudoLink");
    fake->later([](engine::RoomListener& l) { l.onCreateRoomDone(0, room("K7PQ2MZX")); });
    deliver();
    EXPECT_TRUE(h.log().contains("Room created 0"));
    ASSERT_EQ(fake->calls.back().op, "joinRoom");
    // The id to join is taken from the create answer, so the creator enters the same room it has
    // just made.
    EXPECT_EQ(fake->calls.back().first, "K7PQ2MZX");

    fake->later([](engine::RoomListener& l) { l.onJoinRoomDone(0, room("K7PQ2MZX")); });
    deliver();
    EXPECT_TRUE(h.log().contains("Join Success fully"));
    ASSERT_EQ(fake->calls.back().op, "subscribeRoom");
    EXPECT_EQ(h.text("GameID"), "Game ID : K7PQ2MZX");
    EXPECT_TRUE(fake->chats.empty()) << "nothing is said before the subscription";

    fake->later([](engine::RoomListener& l) { l.onSubscribeRoomDone(0, "K7PQ2MZX"); });
    deliver();
    ASSERT_EQ(fake->chats.size(), 1u);
    // Compared as a whole string, so key order counts, and so does sending numbers such as the
    // coins as text.
    EXPECT_EQ(fake->chats[0],
              R"({"TAG":"GAME_REQUEST","COIN":"250","DISPLAY_NAME":"asha","PIC":"AVTAR-3",)"
              R"("PLAYER_ID":"17","TOTAL_MATCH":"12","WON_MATCH":"3"})");
    EXPECT_TRUE(hub.tableCodes.empty()) << "a public table has no code to share";
}

// Both failures are queued before one deliver(), and neither may cause a request or a chat.
TEST_F(MatchLinkRooms, FailedCreateOrSubscribeDoesNothing) {
    start("LudoLink");
    fake->clearCalls();
    fake->later([](engine::RoomListener& l) { l.onCreateRoomDone(10, RoomData{}); });
    fake->later([](engine::RoomListener& l) { l.onSubscribeRoomDone(1, "K7PQ2MZX"); });
    deliver();
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_TRUE(fake->chats.empty());
}

// Guards against an endless loop of failed join, create, failed join. Six failures in a row must
// lead to only three creates, and the last socket state told to the hub must be false.
TEST_F(MatchLinkRooms, JoinThatKeepsFailingAfterCreatesStopsAndReports) {
    setMode(true, 1, 2, 10, 18);
    start("LudoLink");
    fake->connectDone(0);
    deliver();
    for (int i = 0; i < 6; ++i) {
        fake->later([](engine::RoomListener& l) { l.onJoinRoomDone(6, RoomData{}); });
        deliver();
    }
    EXPECT_EQ(fake->callsOf("createRoom").size(), 3u);
    EXPECT_EQ(hub.socket.back(), false);
}

TEST_F(MatchLinkRooms, PrivateTableJustCreatedAnnouncesItsCode) {
    for (const char* scene : {"LudoLink", "SnakeLink"}) {
        // Both sets of statics are filled because the loop starts a ludo scene and a snakes scene,
        // and each set serves one game.
        setMode(true, 4, 2, 10, 18);
        setMode(false, 4, 2, 10, 18);
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CREATE_TABLE");
        start(scene);
        fake->clearCalls();
        fake->later([](engine::RoomListener& l) { l.onSubscribeRoomDone(0, "K7PQ2MZX"); });
        deliver();
        // One code is expected on both passes, so nothing recorded for the first scene may carry
        // over into the second.
        EXPECT_EQ(hub.tableCodes, std::vector<std::string>{"K7PQ2MZX"}) << scene;
        ASSERT_EQ(fake->chats.size(), 1u) << scene;
        EXPECT_EQ(MatchMessage::parse(fake->chats[0])->tag(), "GAME_REQUEST");
    }
}

// Records when the room id becomes visible. Ludo shows it on joining, except for type 3, which
// keeps a single blank throughout. Snakes shows it on joining for type 1 only; types 2, 3 and 4
// stay empty until the subscription succeeds.
TEST_F(MatchLinkRooms, GameIdTextOfEachLink) {
    struct Case {
        bool ludo;
        int type;
        std::string afterJoin;
        std::string afterSubscribe;
    } cases[] = {
        {true, 1, "Game ID : R1", "Game ID : R1"},
        {true, 2, "Game ID : R1", "Game ID : R1"},
        {true, 3, " ", " "},
        {true, 4, "Game ID : R1", "Game ID : R1"},
        {false, 1, "Game ID : R1", "Game ID : R1"},
        {false, 2, "", "Game ID : R1"},
        {false, 3, "", "Game ID : R1"},
        {false, 4, "", "Game ID : R1"},
    };
    for (const auto& c : cases) {
        setMode(c.ludo, c.type, 2, 0, 0);
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "ghjghg");
        start(c.ludo ? "LudoLink" : "SnakeLink");
        fake->later([](engine::RoomListener& l) { l.onJoinRoomDone(0, room("R1")); });
        deliver();
        EXPECT_EQ(h.text("GameID"), c.afterJoin) << c.ludo << " " << c.type;
        fake->later([](engine::RoomListener& l) { l.onSubscribeRoomDone(0, "R1"); });
        deliver();
        EXPECT_EQ(h.text("GameID"), c.afterSubscribe) << c.ludo << " " << c.type;
    }
}

}  // namespace
