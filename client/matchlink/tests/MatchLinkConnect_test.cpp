#include "matchlink/Listener.h"
#include "matchlink/roomlin.h"
#include "matchlink/roomlink.h"
#include "matchlink/tests/LinkFixture.h"

namespace {

using MatchLinkConnect = LinkTest;

// The two waits bracket the delay: at 0.9 seconds no client exists yet, and at 1.1 seconds exactly
// one connect has been made.
TEST_F(MatchLinkConnect, OneSecondAfterShownAsThePlayerWithTheSessionToken) {
    h.load("LudoLink");
    h.seconds(0.9);
    EXPECT_EQ(engine::RoomClient::getInstance(), nullptr);
    h.seconds(0.2);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->appKey, "ludo-key");
    EXPECT_EQ(fake->host, "127.0.0.1");
    EXPECT_EQ(fake->port, 8491);
    EXPECT_EQ(fake->allowance, 120);
    ASSERT_EQ(fake->callsOf("connect").size(), 1u);
    EXPECT_EQ(fake->calls[0].first, "17");
    EXPECT_EQ(fake->calls[0].second, "tok-17");
    EXPECT_EQ(fake->listeners.size(), 1u);
    EXPECT_TRUE(h.controller<roomlink>("Canvas").newConnection);
}

TEST_F(MatchLinkConnect, SnakesUsesItsOwnServerEntry) {
    start("SnakeLink");
    EXPECT_EQ(fake->appKey, "snake-key");
    EXPECT_EQ(fake->port, 8492);
}

// An entry says its server speaks TLS with "tls" "1"; old entries without it stay plain (the
// room client itself takes TLS for any host that is not this machine).
TEST_F(MatchLinkConnect, TheServerEntrySaysWhetherToUseTls) {
    // The empty json value stands for an entry that has no "tls" key at all.
    for (auto [tls, expected] : {std::pair{nlohmann::json("1"), true},
                                 {nlohmann::json("0"), false},
                                 {nlohmann::json(), false}}) {
        // Built anew each round; otherwise the "0" of the second round would still be there in the
        // third, which is about the missing key.
        session->LudoServer = {{"key", "ludo-key"}, {"ipaddress", "127.0.0.1"}, {"port", "8491"}};
        if (!tls.is_null()) session->LudoServer["tls"] = tls;
        start("LudoLink");
        ASSERT_NE(fake, nullptr);
        EXPECT_EQ(fake->tlsRequired, expected) << tls;
    }
}

// Code 0 only sets the waiting text, 8 reports a recovery, and 9 marks a drop that may be
// recovered from. Code 7 stands for a code without handling of its own: it is logged, but changes
// neither text nor flag and raises no event.
TEST_F(MatchLinkConnect, EachConnectCodeSetsItsTextAndReportsTheChange) {
    struct Case {
        int code;
        const char* message;
        std::vector<bool> socket;
        bool tempError;
    } cases[] = {
        {0, "Waiting for opponent ", {}, false},
        {1, "Server not responding. try again", {false}, false},
        {5, " Connection error ", {false}, false},
        {8, "", {true}, false},
        {9, "", {false}, true},
        {7, "", {}, false},
    };
    for (const auto& c : cases) {
        start("LudoLink");
        auto& listener = h.controller<Listener>("Canvas");
        // Starts out true only for code 8, so that finding it false afterwards shows that the code
        // cleared it.
        listener.tempConnectionError = c.code == 8;  // a recovery clears it
        MatchStatusText::Message = "";
        // A marker that has to survive every code here except 8, which empties the second line.
        MatchStatusText::Message1 = "stale";
        fake->connectDone(c.code);
        deliver();
        EXPECT_EQ(MatchStatusText::Message, c.message) << c.code;
        EXPECT_EQ(MatchStatusText::Message1, c.code == 8 ? "" : "stale") << c.code;
        EXPECT_EQ(hub.socket, c.socket) << c.code;
        EXPECT_EQ(listener.tempConnectionError, c.tempError) << c.code;
        // Only a successful connect ends the state of being a new connection.
        EXPECT_EQ(h.controller<roomlink>("Canvas").newConnection, c.code != 0) << c.code;
        EXPECT_TRUE(h.log().contains("Connection " + std::to_string(c.code)));
    }
}

// The wait doubles with each failure. For the second one, nothing may happen 1.9 seconds after the
// code, and one more connect must be there at 2.1 seconds.
TEST_F(MatchLinkConnect, BadRequestBeforeFirstSuccessRetriesAfterOneTwoFourSecondsThenFails) {
    start("LudoLink");
    for (double wait : {1.0, 2.0, 4.0}) {
        size_t connects = fake->callsOf("connect").size();
        fake->connectDone(4);
        deliver();
        EXPECT_EQ(MatchStatusText::Message, "Server not responding. try again");
        EXPECT_TRUE(hub.socket.empty()) << "a retry is not a failure yet";
        h.seconds(wait - 0.1);
        EXPECT_EQ(fake->callsOf("connect").size(), connects) << "too early after " << wait;
        h.seconds(0.2);
        ASSERT_EQ(fake->callsOf("connect").size(), connects + 1) << "retry after " << wait;
        EXPECT_EQ(fake->calls.back().first, "17");
        // The call just before the new connect is a disconnect: the old attempt is closed first.
        EXPECT_EQ(fake->calls[fake->calls.size() - 2].op, "disconnect");
    }
    fake->connectDone(4);
    deliver();
    // Long enough to catch a fourth retry, even if the wait doubled again to 8 seconds. Only now
    // does the hub hear of the failure, and only once.
    h.seconds(30);
    EXPECT_EQ(fake->callsOf("connect").size(), 4u) << "one first try and three retries";
    EXPECT_EQ(hub.socket, std::vector<bool>{false});
}

// Once code 0 has arrived, code 4 is reported at once. The ten seconds outlast the 1 + 2 + 4
// seconds of the retry series, so a retry would have shown up.
TEST_F(MatchLinkConnect, BadRequestAfterFirstSuccessOnlyReports) {
    start("LudoLink");
    fake->connectDone(0);
    deliver();
    fake->connectDone(4);
    deliver();
    h.seconds(10);
    EXPECT_EQ(fake->callsOf("connect").size(), 1u);
    EXPECT_EQ(hub.socket, std::vector<bool>{false});
}

// The ports are a missing one, a word, zero, a number above the highest port 65535, and "84.5",
// which must be refused as a whole and not read as 84.
TEST_F(MatchLinkConnect, ServerEntryWithoutUsablePortFailsWithoutConnecting) {
    for (nlohmann::json port : {nlohmann::json(), nlohmann::json("abc"), nlohmann::json(0),
                                nlohmann::json(70000), nlohmann::json("84.5")}) {
        session->LudoServer = {{"key", "ludo-key"}, {"ipaddress", "127.0.0.1"}};
        if (!port.is_null()) session->LudoServer["port"] = port;
        h.log().clear();
        hub.clear();
        MatchStatusText::Message = "";
        // Loaded by hand because start() clears the hub after the delay and would lose the failure
        // event checked below.
        h.load("LudoLink");
        h.seconds(1.1);
        EXPECT_EQ(engine::RoomClient::getInstance(), nullptr) << port;
        EXPECT_EQ(MatchStatusText::Message, " Connection error ") << port;
        EXPECT_EQ(hub.socket, std::vector<bool>{false}) << port;
        EXPECT_TRUE(h.log().contains("Connection 5")) << port;
        EXPECT_FALSE(h.shown("ConnectionAbort")) << "the rest of the set-up still ran";
    }
}

TEST_F(MatchLinkConnect, DisconnectEndsTheSession) {
    start("LudoLink");
    h.controller<roomlink>("Canvas").Disconnect();
    EXPECT_EQ(fake->calls.back().op, "disconnect");
}

}  // namespace
