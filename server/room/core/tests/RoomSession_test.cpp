// Signing in, dropped connections and their recovery, pause and resume.
#include "core/tests/RoomServerFixture.h"

namespace kelvora::room::testing {
namespace {

using RoomSession = RoomServerFixture;

TEST_F(RoomSession, ConnectResultCodes) {
    api.addUser("tok-7", Account{"7", "Seven", "", 10, 0, 0});
    struct Case {
        const char* what;
        std::string user, token;
        int code;
    };
    // Both cases with code 4 present a valid token, so the user name alone gets them refused.
    // Token 7 used by user 8 gives 1, the same as an unknown token, because a token counts only
    // for its own user.
    const Case cases[] = {
        {"valid token", "7", "tok-7", 0},
        {"unknown token", "7", "nope", 1},
        {"empty token", "7", "", 1},
        {"someone else's token", "8", "tok-7", 1},
        {"reserved sender name", "#server", "tok-7", 4},
        {"empty user", "", "tok-7", 4},
    };
    for (const auto& c : cases) {
        RoomTestClient client("127.0.0.1", host->port());
        EXPECT_EQ(client.connect(c.user, c.token), c.code) << c.what;
    }
    // The server key travels with every verification.
    for (const auto& r : api.requests("VERIFY_TOKEN"))
        EXPECT_EQ(r.at("server_key"), api.serverKey());
}

TEST_F(RoomSession, AServerKeyTheAccountServiceRefusesIsAConnectionError) {
    api.addUser("tok-10", Account{"10", "Ten", "", 10, 0, 0});
    RoomServerSettings s;
    s.api_url = api.baseUrl();
    s.server_key = "not-the-key";
    // A second server runs beside the fixture's and shares its account service; only the key
    // differs. The token is valid, so the result is 5, a failure between the services, and not 1,
    // a refused player.
    RoomServerHost wrong(s, chatRoomFactory());
    wrong.start();
    RoomTestClient client("127.0.0.1", wrong.port());
    EXPECT_EQ(client.connect("10", "tok-10"), 5);
}

TEST_F(RoomSession, UnreachableAccountServiceIsAConnectionError) {
    api.addUser("tok-9", Account{"9", "Nine", "", 10, 0, 0});
    api.setUnreachable(true);
    RoomTestClient client("127.0.0.1", host->port());
    EXPECT_EQ(client.connect("9", "tok-9"), 5);
    api.setUnreachable(false);
    // The same client and token succeed once the service answers again, so a connection error is
    // not remembered against the player.
    EXPECT_EQ(client.connect("9", "tok-9"), 0);
}

TEST_F(RoomSession, TokenChecksReuseTheirConnectionsToTheAccountService) {
    // Must be set before startServer, which reads it while building the new host. SetUp has
    // already started one with the default number of loops.
    threads = 1;  // every event loop keeps connections of its own
    startServer();
    // The returned client is dropped at once, so the sign-ins run strictly one after another and a
    // single connection can serve all ten.
    for (int i = 0; i < 10; ++i) player(std::to_string(300 + i));
    EXPECT_EQ(api.connectionsAccepted(), 1u);

    // A kept-alive connection the service closed meanwhile: the check goes again on a new one.
    api.dropKeptAliveConnections(true);
    for (int i = 0; i < 3; ++i) {
        std::string id = std::to_string(320 + i);
        api.addUser("tok-" + id, Account{id, "Name", "", 1, 0, 0});
        RoomTestClient client("127.0.0.1", host->port());
        EXPECT_EQ(client.connect(id, "tok-" + id), 0) << "connect " << i;
    }
    // Ten sign-ins and three more make 13, so a check that moves to a new connection is still
    // counted once. The first of the three uses the old connection and the other two open one
    // each: 1 + 2 = 3.
    EXPECT_EQ(api.requests("VERIFY_TOKEN").size(), 13u);
    EXPECT_EQ(api.connectionsAccepted(), 3u);  // the first reuse was still open
}

TEST_F(RoomSession, DroppedConnectionRecoveredInTimeKeepsItsRoom) {
    auto a = player("201");
    auto b = player("202");
    std::string room = a->findOrCreate("One2One", 2, table());
    ASSERT_EQ(b->findOrCreate("One2One", 2, table()), room);

    a->drop();
    auto paused = b->waitFor(op("user_paused"));
    ASSERT_TRUE(paused);
    EXPECT_EQ((*paused)["user"], "201");
    // The reason separates a lost connection from a pause the player asked for, which is announced
    // with "app".
    EXPECT_EQ((*paused)["reason"], "connection");
    b->chat("while you were away");
    // Leaves time for the message to reach the room while its other member is away; otherwise it
    // might be delivered after the recovery and prove nothing about what was kept.
    std::this_thread::sleep_for(100ms);

    ASSERT_EQ(a->recover(), 8);
    // What was said meanwhile arrives after the recovery.
    EXPECT_TRUE(a->waitChat("202", "while you were away"));
    auto resumed = b->waitFor(op("user_resumed"));
    ASSERT_TRUE(resumed);
    EXPECT_EQ((*resumed)["reason"], "connection");
    a->chat("back");
    EXPECT_TRUE(b->waitChat("201", "back"));
}

TEST_F(RoomSession, RecoveryResultNamesTheRoom) {
    auto a = player("211");
    std::string room = a->findOrCreate("One2One", 2, table(3, 5));
    a->drop();
    // Opens the socket and sends the request by hand because recover() gives back only the code,
    // and this test needs the room and the subscription state too.
    ASSERT_TRUE(a->open());
    Json r = a->request({{"op", "recover"}, {"session", a->session()}});
    EXPECT_EQ(r["code"], 8);
    EXPECT_EQ(r["room"], room);
    EXPECT_EQ(r["subscribed"], true);
}

TEST_F(RoomSession, RecoveryAfterTheAllowanceFails) {
    // Replaces the server from SetUp with one whose allowance is 1 s. This has to come before the
    // players sign in, since their sessions live in the server that is replaced.
    startServer(std::chrono::seconds(1));
    auto a = player("221");
    auto b = player("222");
    std::string room = a->findOrCreate("One2One", 2, table());
    ASSERT_EQ(b->findOrCreate("One2One", 2, table()), room);
    a->drop();
    // The wait must outlast the 1 s allowance, because the seat is given up only when that runs
    // out.
    auto left = b->waitFor(op("member_left"), 5s);
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["user"], "221");
    EXPECT_EQ(a->recover(), 2);
    // The seat is free again.
    auto c = player("223");
    EXPECT_EQ(code(c->join(room)), 0);
}

TEST_F(RoomSession, UnknownSessionCannotBeRecovered) {
    RoomTestClient client("127.0.0.1", host->port());
    ASSERT_TRUE(client.open());
    EXPECT_EQ(client.request(
                  {{"op", "recover"}, {"session", "0123456789abcdef0123456789abcdef"}})["code"],
              2);
}

TEST_F(RoomSession, PauseAndResumeReachTheRoom) {
    auto a = player("231");
    auto b = player("232");
    std::string room = a->findOrCreate("One2One", 2, table());
    ASSERT_EQ(b->findOrCreate("One2One", 2, table()), room);
    a->pause();
    // The member who pauses receives the notice as well as the others.
    for (auto* client : {a.get(), b.get()}) {
        auto p = client->waitFor(op("user_paused"));
        ASSERT_TRUE(p);
        EXPECT_EQ((*p)["user"], "231");
        EXPECT_EQ((*p)["reason"], "app");
    }
    a->resume();
    auto r = b->waitFor(op("user_resumed"));
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["user"], "231");
}

TEST_F(RoomSession, ConnectingAgainReplacesTheOldSession) {
    auto first = player("241");
    auto other = player("242");
    std::string room = first->findOrCreate("One2One", 2, table(4, 7));
    ASSERT_EQ(other->findOrCreate("One2One", 2, table(4, 7)), room);
    RoomTestClient second("127.0.0.1", host->port());
    ASSERT_EQ(second.connect("241", "tok-241"), 0);
    // The old session ends rather than moving to the new connection: its owner is told, the room
    // sees the member leave, and recovering it gives 2.
    EXPECT_TRUE(first->waitFor(op("session_replaced")));
    auto left = other->waitFor(op("member_left"));
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["user"], "241");
    EXPECT_EQ(first->recover(), 2);
}

TEST_F(RoomSession, DisconnectEndsTheSession) {
    auto a = player("251");
    auto b = player("252");
    std::string room = a->findOrCreate("One2One", 2, table(2, 3));
    ASSERT_EQ(b->findOrCreate("One2One", 2, table(2, 3)), room);
    EXPECT_EQ(a->disconnect(), 0);
    // With the default allowance of 120 s, a dropped connection would only show as paused here. An
    // explicit disconnect gives up the seat at once and leaves nothing to recover.
    EXPECT_TRUE(b->waitFor(op("member_left")));
    EXPECT_EQ(a->recover(), 2);
}

}  // namespace
}  // namespace kelvora::room::testing

namespace kelvora::room::testing {
namespace {

// Shortens the time a socket may stay open without signing in to 1 s. The override takes effect
// because startServer runs from SetUp, after the object is fully constructed, and applies the hook
// before it builds the host.
class RoomSessionDeadline : public RoomServerFixture {
  protected:
    void settings_hook(RoomServerSettings& s) override {
        s.connect_deadline = std::chrono::seconds(1);
    }
};

TEST_F(RoomSessionDeadline, SocketsThatNeverSignInAreClosed) {
    RoomTestClient idle("127.0.0.1", host->port());
    ASSERT_TRUE(idle.open());
    auto signed_in = player("261");
    // 1.5 s lies beyond the 1 s deadline for both sockets, so the signed-in one staying open shows
    // that signing in lifts the deadline.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(idle.isOpen());
    // 1008 is the WebSocket close code for a policy violation.
    EXPECT_EQ(idle.closeCode(), 1008);
    EXPECT_TRUE(signed_in->isOpen());
}

}  // namespace
}  // namespace kelvora::room::testing
