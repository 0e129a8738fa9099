// The room client against the real room server core on loopback (plain chat rooms), with
// a stand-in account service answering the token checks.
#include "platform/WebSocketRoomClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "host/RoomServerHost.h"
#include "matchlink/PeerUpdate.h"
#include "plugin/ChatRoomGame.h"
#include "testing/FakeApiServer.h"

namespace {

using namespace std::chrono_literals;
using engine::RoomClient;
using engine::RoomData;
using engine::RoomProperties;
using engine::WebSocketRoomClient;
namespace room = kelvora::room;

// Everything a client reported, in order.
struct Recorder : engine::RoomListener {
    // Each callback appends its code, so the sizes count callbacks. In these tests a connect code
    // is 0 for connected, 1 for refused, 2 for no session to recover, 5 for a connection error, 8
    // for recovered and 9 for dropped.
    std::vector<int> connects, disconnects, creates, subscribes;
    std::vector<std::pair<int, RoomData>> joins;
    std::vector<engine::RoomChat> chats;
    std::vector<std::vector<std::uint8_t>> updates;
    std::vector<std::string> notices;  // "paused 17 app"
    std::vector<std::pair<int, std::string>> failures;
    std::string createdRoom;

    void onConnectDone(int code) override { connects.push_back(code); }
    void onDisconnectDone(int code) override { disconnects.push_back(code); }
    void onCreateRoomDone(int code, const RoomData& r) override {
        creates.push_back(code);
        createdRoom = r.id;
    }
    void onJoinRoomDone(int code, const RoomData& r) override { joins.emplace_back(code, r); }
    void onSubscribeRoomDone(int code, const std::string&) override { subscribes.push_back(code); }
    void onChatReceived(const engine::RoomChat& c) override { chats.push_back(c); }
    void onUpdatePeersReceived(const std::vector<std::uint8_t>& b) override {
        updates.push_back(b);
    }
    void onUserPaused(const std::string&, const std::string& u, const std::string& why) override {
        notices.push_back("paused " + u + " " + why);
    }
    void onUserResumed(const std::string&, const std::string& u, const std::string& why) override {
        notices.push_back("resumed " + u + " " + why);
    }
    void onUserLeftRoom(const std::string&, const std::string& u) override {
        notices.push_back("left " + u);
    }
    void onRequestFailed(int code, const std::string& reason) override {
        failures.emplace_back(code, reason);
    }
};

// A player: a client of its own and what it was told.
struct Player {
    std::unique_ptr<WebSocketRoomClient> client = std::make_unique<WebSocketRoomClient>();
    Recorder heard;
    std::string id;
};

// Only the fee varies between calls, so two players given the same fee ask for the same table and
// a different fee keeps them apart.
RoomProperties table(int fee) {
    RoomProperties p;
    p.set("GameType", 1)
        .set("GAME_ENTRY", fee)
        .set("GAME_PRICE", 18)
        .set("UserLimit", "2")
        .set("DOMAIN", "http://127.0.0.1:8480/app/v2.7/");
    return p;
}

// Gives each test its own account service and room server. Tests create players with player(),
// place them with seat() and wait with until(), which is what drives the clients.
class WebSocketRoomClientTest : public ::testing::Test {
  protected:
    void SetUp() override { startServer(120s); }

    // Replaces the running server, if there is one. Call it before creating players, because
    // player() copies the port of the current host into the client.
    void startServer(std::chrono::seconds allowance) {
        host.reset();
        room::RoomServerSettings s;
        s.api_url = api.baseUrl();
        s.server_key = api.serverKey();
        s.recovery_allowance = allowance;
        host = std::make_unique<room::RoomServerHost>(s, room::chatRoomFactory());
        host->start();
    }

    // Registers the account with the token "tok-" plus the id, so player 17 signs in with
    // "tok-17". With connect false the account exists but the client stays unconnected, and the
    // test makes the first request itself.
    std::unique_ptr<Player> player(const std::string& id, bool connect = true) {
        api.addUser("tok-" + id, room::Account{id, "Name" + id, "AVTAR-1", 500, 0, 0});
        auto p = std::make_unique<Player>();
        p->id = id;
        p->client->configure("app-key", "127.0.0.1", host->port());
        p->client->setRecoveryAllowance(120);
        p->client->addListener(&p->heard);
        if (connect) {
            p->client->connect(id, "tok-" + id);
            // EXPECT is used because the fatal ASSERT macros need a function returning void; after
            // a timeout the helper still returns the player.
            EXPECT_TRUE(until({p.get()}, [&] { return !p->heard.connects.empty(); }));
            EXPECT_EQ(p->heard.connects, std::vector<int>{0}) << "player " << id;
        }
        return p;
    }

    // Polls the players' clients until pred holds (real time: the server is real).
    static bool until(std::vector<Player*> players, const std::function<bool()>& pred,
                      std::chrono::milliseconds limit = 5s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // Callbacks are delivered by polling, so a client left out of the list reports nothing
            // during the wait. The condition is checked after each round, hence after at least one
            // poll.
            for (Player* p : players) p->client->pollFor(2);
            if (pred()) return true;
        }
        return false;
    }

    // Puts the player into a room the way a match link does and returns its id.
    std::string seat(Player& p, int fee, std::vector<Player*> others = {}) {
        // The player being seated must be polled too; the others are those already in a room,
        // whose clients go on handling traffic meanwhile.
        others.push_back(&p);
        // Starts the count afresh, so that a size of 2 below means the failed match plus the join
        // by id.
        p.heard.joins.clear();
        p.client->joinRoomWithProperties(table(fee));
        EXPECT_TRUE(until(others, [&] { return !p.heard.joins.empty(); }));
        // A nonzero code means no open table matched, so the player creates one and then joins it
        // by id. at() throws if the wait above timed out with no join result, instead of reading
        // past the end.
        if (p.heard.joins.at(0).first != 0) {
            p.client->createRoom("One2One", "ludo", 2, table(fee));
            EXPECT_TRUE(until(others, [&] { return !p.heard.createdRoom.empty(); }));
            p.client->joinRoom(p.heard.createdRoom);
            EXPECT_TRUE(until(others, [&] { return p.heard.joins.size() == 2; }));
        }
        // The last join is the successful one on both paths: the only entry after a match, the
        // second after a create.
        std::string id = p.heard.joins.back().second.id;
        p.client->subscribeRoom(id);
        // The subscribe results and the created room id are not cleared, so seat a Player only
        // once; on a second call this wait would be satisfied by the old result.
        EXPECT_TRUE(until(others, [&] { return !p.heard.subscribes.empty(); }));
        return id;
    }

    // Declared before host so that it is destroyed after it: the server is given this service's
    // address and may still need it while shutting down.
    room::testing::FakeApiServer api;
    std::unique_ptr<room::RoomServerHost> host;
};

TEST_F(WebSocketRoomClientTest, ConnectProvesTheUserWithTheSessionToken) {
    auto good = player("17");
    EXPECT_EQ(good->client->state(), RoomClient::State::Connected);

    struct Case {
        const char* user;
        const char* token;
    } refused[] = {{"23", "wrong-token"}, {"23", "tok-17"} /* someone else's token */};
    // Registers user 23 without connecting, so the refusals below are due to the token and not to
    // an unknown user.
    auto other = player("23", false);
    for (const auto& c : refused) {
        other->heard.connects.clear();
        other->client->connect(c.user, c.token);
        ASSERT_TRUE(until({other.get()}, [&] { return !other->heard.connects.empty(); }));
        EXPECT_EQ(other->heard.connects[0], 1) << c.user << " " << c.token;
        EXPECT_EQ(other->client->state(), RoomClient::State::Idle);
    }
}

TEST_F(WebSocketRoomClientTest, UnreachableServerOrUnusablePortIsAConnectionError) {
    auto p = player("17", false);
    // 0, -1 and 70000 are no usable ports, while the last is valid but closed by then. It has to
    // come last, since the loop body reads host, which is null after the reset.
    for (int port : {0, -1, 70000, int(host->port())}) {
        if (port == host->port()) host.reset();  // nobody listens there any more
        p->heard.connects.clear();
        p->client->configure("app-key", "127.0.0.1", port);
        p->client->connect("17", "tok-17");
        ASSERT_TRUE(until({p.get()}, [&] { return !p->heard.connects.empty(); })) << port;
        EXPECT_EQ(p->heard.connects[0], 5) << port;
    }
}

TEST_F(WebSocketRoomClientTest, ResultsArriveFromPollNotFromTheRequest) {
    auto p = player("17", false);
    // The request fails for want of a connection, yet even a failure known at once must wait for
    // poll(), so callers are not called back from inside their own request.
    p->client->createRoom("One2One", "ludo", 2, table(10));
    EXPECT_TRUE(p->heard.creates.empty());
    p->client->poll();
    EXPECT_EQ(p->heard.creates, std::vector<int>{4}) << "not connected yet";
}

TEST_F(WebSocketRoomClientTest,
       SameTableMeetsInOneRoomAndChatReachesEveryoneWithTheVerifiedSender) {
    auto a = player("17");
    auto b = player("23");
    auto c = player("31");
    std::string roomA = seat(*a, 10);
    // The first player is passed along so that its client keeps being polled while the second one
    // takes its seat.
    std::string roomB = seat(*b, 10, {a.get()});
    std::string roomC = seat(*c, 20, {a.get(), b.get()});
    EXPECT_EQ(roomA, roomB);
    EXPECT_NE(roomC, roomA) << "a different fee never matches";
    EXPECT_EQ(a->client->roomId(), roomA);

    const std::string line = R"({"TAG":"CHATTING_START","PLAYER_NAME":"17","CHAT_MSG":"hi"})";
    a->client->sendChat(line);
    // The third client is polled as well; otherwise its empty chat list would prove nothing.
    ASSERT_TRUE(until({a.get(), b.get(), c.get()},
                      [&] { return !a->heard.chats.empty() && !b->heard.chats.empty(); }));
    for (Player* p : {a.get(), b.get()}) {
        EXPECT_EQ(p->heard.chats[0].sender, "17");
        EXPECT_EQ(p->heard.chats[0].text, line);
        EXPECT_EQ(p->heard.chats[0].room, roomA);
    }
    EXPECT_TRUE(c->heard.chats.empty()) << "other rooms hear nothing";
}

TEST_F(WebSocketRoomClientTest, TextsCarryingServerTagsOrTooLargeAreRefusedAndTheSessionGoesOn) {
    auto a = player("17");
    auto b = player("23");
    seat(*a, 10);
    seat(*b, 10, {a.get()});
    // This text passes the client and is refused by the server, whereas the 5000 characters below
    // are refused locally. That is why the failure of the second text is expected first.
    a->client->sendChat(R"({"TAG":"WINNER_PLAYER","VALUE":"900","RESULT":[]})");
    a->client->sendChat(std::string(5000, 'x'));
    ASSERT_TRUE(until({a.get(), b.get()}, [&] { return a->heard.failures.size() == 2; }));
    EXPECT_EQ(a->heard.failures[0], (std::pair<int, std::string>{4, "too_large"}))
        << "refused before sending";
    EXPECT_EQ(a->heard.failures[1], (std::pair<int, std::string>{4, "forbidden_tag"}));
    a->client->sendChat("still here");
    ASSERT_TRUE(until({a.get(), b.get()}, [&] { return !b->heard.chats.empty(); }));
    // A count of one shows that neither refused text reached the other player.
    EXPECT_EQ(b->heard.chats.size(), 1u);
    EXPECT_EQ(b->heard.chats[0].text, "still here");
    EXPECT_EQ(a->client->state(), RoomClient::State::Connected);
}

TEST_F(WebSocketRoomClientTest, DroppedSessionRecoversWithItsRoomAndWhatWasSaidMeanwhile) {
    auto a = player("17");
    auto b = player("23");
    std::string id = seat(*a, 10);
    seat(*b, 10, {a.get()});

    a->client->simulateNetworkLoss();
    // Two sides have to notice the loss: the client reports its own drop, and the server tells the
    // other player. They can come in either order, so both are awaited.
    ASSERT_TRUE(until({a.get(), b.get()},
                      [&] { return a->heard.connects.size() == 2 && !b->heard.notices.empty(); }));
    EXPECT_EQ(a->heard.connects[1], 9);
    EXPECT_EQ(a->client->state(), RoomClient::State::Dropped);
    EXPECT_EQ(b->heard.notices[0], "paused 17 connection");

    b->client->sendChat("are you there?");
    // Seeing the line come back to its sender shows that the server has handled it before the
    // other player recovers.
    ASSERT_TRUE(until({b.get()}, [&] { return !b->heard.chats.empty(); }));
    a->client->recoverConnection();
    // Recovery brings three separate events, the connect result, the kept chat and the notice to
    // the other player, and the wait assumes no order among them.
    ASSERT_TRUE(until({a.get(), b.get()}, [&] {
        return a->heard.connects.size() == 3 && !a->heard.chats.empty() &&
               b->heard.notices.size() == 2;
    }));
    EXPECT_EQ(a->heard.connects[2], 8);
    // The room survives the recovery without a new join or subscribe.
    EXPECT_EQ(a->client->roomId(), id);
    EXPECT_EQ(a->heard.chats[0].text, "are you there?");
    EXPECT_EQ(b->heard.notices[1], "resumed 17 connection");
}

TEST_F(WebSocketRoomClientTest, RecoveryPastTheAllowanceFindsNoSession) {
    // Restarts the server with a short allowance before the player exists, so that the client gets
    // the new port.
    startServer(1s);
    auto a = player("17");
    seat(*a, 10);
    a->client->setRecoveryAllowance(120);  // the server's shorter allowance wins
    a->client->simulateNetworkLoss();
    // 1.5 s outlasts the server's 1 s but is far below the client's 120 s, so the client still
    // tries to recover and it is the server that has no session left.
    std::this_thread::sleep_for(1500ms);
    a->client->recoverConnection();
    ASSERT_TRUE(until({a.get()}, [&] { return a->heard.connects.size() == 3; }));
    // 0 is the first connect, 9 the drop and 2 the failed recovery. The client is then Idle with
    // no room, so only a fresh connect can follow.
    EXPECT_EQ(a->heard.connects, (std::vector<int>{0, 9, 2}));
    EXPECT_EQ(a->client->state(), RoomClient::State::Idle);
    EXPECT_EQ(a->client->roomId(), "");
}

TEST_F(WebSocketRoomClientTest, DisconnectEndsTheSessionForGood) {
    auto a = player("17");
    a->client->disconnect();
    ASSERT_TRUE(until({a.get()}, [&] { return !a->heard.disconnects.empty(); }));
    EXPECT_EQ(a->heard.disconnects, std::vector<int>{0});
    // Polls a while longer, so that a drop wrongly reported after the requested close would have
    // time to show up.
    a->client->pollFor(100);
    EXPECT_EQ(a->heard.connects, std::vector<int>{0}) << "an asked-for close is no drop";
    a->client->recoverConnection();
    a->client->poll();
    // With the session given up there is nothing to recover; the result has the same code as an
    // expired session and is there after a single poll.
    EXPECT_EQ(a->heard.connects.back(), 2);
}

TEST_F(WebSocketRoomClientTest, LeavingWhileDroppedFreesTheSeatAtOnce) {
    // The leave is tried from the dropped state and again with a recovery already under way, when
    // its answer could still arrive after the disconnect.
    for (bool recovering : {false, true}) {
        auto a = player("17");
        auto b = player("23");
        seat(*a, 10);
        seat(*b, 10, {a.get()});
        a->client->simulateNetworkLoss();
        // Waiting for the pause notice makes sure that the server knows of the drop, and it also
        // guarantees an entry for the back() call below.
        ASSERT_TRUE(until({a.get(), b.get()}, [&] { return b->heard.notices.size() == 1; }));
        b->client->sendChat("kept for 17 while away");
        if (recovering) a->client->recoverConnection();  // and leave before it is answered
        a->client->disconnect();
        // The limit of 3 s is far below the 120 s allowance, so a seat freed only by expiry would
        // fail here.
        ASSERT_TRUE(until(
            {a.get(), b.get()},
            [&] {
                return b->heard.notices.back() == "left 17" &&
                       a->client->state() == RoomClient::State::Idle;
            },
            3s))
            << "the others need not wait out the allowance; recovering " << recovering;
        EXPECT_EQ(a->heard.disconnects, std::vector<int>{0});
        EXPECT_EQ(a->heard.connects, (std::vector<int>{0, 9})) << "the farewell is not reported";
        EXPECT_TRUE(a->heard.chats.empty()) << "nor what was kept for the ended session";
        EXPECT_EQ(a->client->state(), RoomClient::State::Idle);
    }
}

TEST_F(WebSocketRoomClientTest, BinaryUpdatesReachTheOthersWithTheSenderId) {
    auto a = player("17");
    auto b = player("23");
    seat(*a, 10);
    seat(*b, 10, {a.get()});
    // Three values make up the 12 bytes that are allowed; the 3-byte update on the next line is
    // refused with code 4.
    a->client->sendUpdatePeers(PeerUpdate::encodeValues({4, 0, -7}));
    a->client->sendUpdatePeers({1, 2, 3});
    ASSERT_TRUE(until({a.get(), b.get()},
                      [&] { return !b->heard.updates.empty() && !a->heard.failures.empty(); }));
    auto u = PeerUpdate::decode(b->heard.updates[0]);
    ASSERT_TRUE(u);
    // Only the three values were sent, so the id was added on the way and does not rest on the
    // sender's word.
    EXPECT_EQ(u->playerId, "17");
    EXPECT_EQ(u->values, (std::array<int, 3>{4, 0, -7}));
    EXPECT_TRUE(a->heard.updates.empty()) << "not sent back to the sender";
    EXPECT_EQ(a->heard.failures[0].first, 4) << "only 12-byte updates go out";
}

TEST_F(WebSocketRoomClientTest, PauseAndResumeReachTheRoom) {
    auto a = player("17");
    auto b = player("23");
    seat(*a, 10);
    seat(*b, 10, {a.get()});
    a->client->sendPause();
    a->client->sendResume();
    ASSERT_TRUE(until({a.get(), b.get()}, [&] { return b->heard.notices.size() == 2; }));
    // The reason "app" sets a requested pause apart from a lost connection, which is announced as
    // "connection".
    EXPECT_EQ(b->heard.notices, (std::vector<std::string>{"paused 17 app", "resumed 17 app"}));
}

TEST_F(WebSocketRoomClientTest, SigningInElsewhereEndsTheOldSession) {
    auto first = player("17");
    // Signs in with the same id and token through a second client while the first is still
    // connected.
    auto second = player("17");
    ASSERT_TRUE(
        until({first.get(), second.get()}, [&] { return !first->heard.disconnects.empty(); }));
    // Code 1 marks a session ended by the server, while a disconnect the player asked for reports
    // 0. The connect list gains no 9, the code that would invite a recovery.
    EXPECT_EQ(first->heard.disconnects, std::vector<int>{1});
    EXPECT_EQ(first->client->state(), RoomClient::State::Idle);
    EXPECT_EQ(first->heard.connects, std::vector<int>{0}) << "no recovery offered";
}

TEST_F(WebSocketRoomClientTest, ListenerRemovedFromItsOwnCallbackIsNotCalledAgain) {
    // Removes itself during delivery, while the client is going through its listeners. It is
    // declared before the player, so it outlives the client that holds its address.
    struct Leaver : engine::RoomListener {
        RoomClient* client = nullptr;
        int calls = 0;
        void onCreateRoomDone(int, const RoomData&) override {
            ++calls;
            client->removeListener(this);
        }
    } leaver;
    auto p = player("17", false);
    leaver.client = p->client.get();
    p->client->addListener(&leaver);
    // The client is not connected, so both requests fail and their results are queued until the
    // poll below.
    p->client->createRoom("a", "ludo", 2, table(10));
    p->client->createRoom("b", "ludo", 2, table(10));
    p->client->poll();  // both failures are delivered in this one poll
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(p->heard.creates.size(), 2u) << "the other listener still hears both";
}

}  // namespace
