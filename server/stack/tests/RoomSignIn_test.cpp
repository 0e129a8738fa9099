// Room server sign-in against the real API: only a player's own live session token opens a
// room session, an unreachable API is reported as such, and the match counts the API keeps
// come back on the player cards of the next table.
#include <signal.h>

#include <fstream>

#include "support/StackTest.h"

using namespace kelvora::stack;
using kelvora::room::ScriptedGame;
using kelvora::room::testing::RoomTestClient;

namespace {

// Signs clients in to a room server that asks the real API about each token, and checks the code
// that connect returns. In these tests 0 means let in, 1 means the token was refused for that
// user, and 5 means the API gave the room server no usable answer about the player. The tests
// provoke these by mixing ids and tokens, changing a password, killing the API and giving the room
// server a wrong key. The last test plays a match first and reads its counts back from the player
// cards.
TEST_F(StackTest, OnlyTheTokensOwnUserIsLetIn) {
    ASSERT_TRUE(stack.startRoom("ludo"));
    std::vector<Player> ps = players(2, 0);
    struct Case {
        const char* what;
        std::string user, token;
        int code;
    } cases[] = {
        {"own id and token", ps[0].id, ps[0].token, 0},
        {"another player's id", ps[1].id, ps[0].token, 1},
        {"a made-up token", ps[1].id, std::string(64, 'a'), 1},
        {"no token", ps[1].id, "", 1},
    };
    for (const auto& c : cases) {
        // A new client for each case keeps an earlier successful sign-in from affecting the next
        // one.
        RoomTestClient client("127.0.0.1", stack.roomPort("ludo"));
        EXPECT_EQ(client.connect(c.user, c.token), c.code) << c.what;
    }
}

TEST_F(StackTest, ATokenEndedByAPasswordChangeNoLongerOpensARoomSession) {
    ASSERT_TRUE(stack.startRoom("snakes"));
    Player p = players(1, 0)[0];
    Json changed =
        stack.call("NEW_PASSWORD", {{"mobile", p.mobile}, {"password", "changed-1"}}, p.token);
    ASSERT_EQ(changed.value("status", ""), "OK") << changed.dump();
    RoomTestClient stale("127.0.0.1", stack.roomPort("snakes"));
    // The id is still right, so the refusal comes from the token alone. The login below gets a new
    // token for the same id, which is let in.
    EXPECT_EQ(stale.connect(p.id, p.token), 1);

    Json login = stack.call("LOGIN", {{"email", p.mobile}, {"password", "changed-1"}});
    ASSERT_EQ(login.value("status", ""), "OK") << login.dump();
    RoomTestClient fresh("127.0.0.1", stack.roomPort("snakes"));
    EXPECT_EQ(fresh.connect(p.id, login["data"][0].value("token", "")), 0);
}

TEST_F(StackTest, AnUnreachableApiIsAConnectionErrorNotARefusal) {
    ASSERT_TRUE(stack.startRoom("ludo"));
    std::vector<Player> ps = players(1, 0);
    stack.stopApi(SIGKILL);
    RoomTestClient client("127.0.0.1", stack.roomPort("ludo"));
    EXPECT_EQ(client.connect(ps[0].id, ps[0].token), 5);
    // The room server keeps running through the outage, so the API has to return on the port it
    // had before.
    ASSERT_TRUE(stack.startApi(/*samePort=*/true));
    EXPECT_EQ(client.connect(ps[0].id, ps[0].token), 0) << "the same socket may try again";
}

TEST_F(StackTest, ARoomServerWithTheWrongServerKeyLetsNobodyIn) {
    // The temporary stream is destroyed at the end of this statement, so the file is complete and
    // closed before the room server starts with it.
    std::ofstream(stack.dir() + "/wrong-keys.json") << R"({"server_key": "not-the-key"})";
    stack.useRoomKeys(stack.dir() + "/wrong-keys.json");
    ASSERT_TRUE(stack.startRoom("ludo"));
    std::vector<Player> ps = players(1, 0);
    RoomTestClient client("127.0.0.1", stack.roomPort("ludo"));
    // The player's token is fine: the service, not the player, is at fault.
    EXPECT_EQ(client.connect(ps[0].id, ps[0].token), 5);
    EXPECT_NE(stack.roomOutput("ludo").find("NOT_ALLOWED"), std::string::npos)
        << "the operator is told why: " << stack.roomOutput("ludo");
}

TEST_F(StackTest, PlayerCardsShowTheMatchesTheApiRecorded) {
    ASSERT_TRUE(stack.startRoom("ludo"));
    std::vector<Player> ps = players(2, 1000);
    std::string winner;
    {
        // The inner scope destroys the first table before the same two players sit down at the
        // second.
        Table first(stack.roomPort("ludo"), ps, tableProperties(1, 50, 2));
        ASSERT_TRUE(first.seated()) << first.failure();
        Table::Outcome out = first.play(ScriptedGame::Ludo);
        ASSERT_TRUE(out.finished[0]);
        winner = winnerOf(out.result);
    }
    // The result reaches the players before the API has the record, and a second table opened too
    // early could show counts of 0.
    ASSERT_TRUE(eventually([&] {
        Json h = stack.call("LUDO_HISTORY", {{"user_id", ps[0].id}}, ps[0].token);
        return h["data"].size() == 1;
    }));
    Table second(stack.roomPort("ludo"), ps, tableProperties(1, 50, 2));
    ASSERT_TRUE(second.seated()) << second.failure();
    for (std::size_t i = 0; i < ps.size(); ++i)
        second.client(i).chat(
            kelvora::room::ScriptedPlayer(ps[i].id, ScriptedGame::Ludo).gameRequest());
    // The last ROOM_INFO before the deal lists both players.
    Json cards;
    // An earlier ROOM_INFO may list only one player, so reading goes on until one has two cards.
    // If none comes within two seconds the loop ends, and the size check below reports the last
    // cards seen.
    while (auto chat = second.client(0).waitChat("#server", "ROOM_INFO", std::chrono::seconds(2))) {
        cards = Json::parse((*chat)["text"].get<std::string>())["ROOM_DATA"];
        if (cards.size() == 2) break;
    }
    ASSERT_EQ(cards.size(), 2u) << cards.dump();
    for (const auto& card : cards) {
        std::string id = card.value("PLAYER_ID", "");
        // Both players have one match behind them, but only the winner has a win.
        EXPECT_EQ(card.value("TOTAL_MATCH", ""), "1") << id;
        EXPECT_EQ(card.value("WON_MATCH", ""), id == winner ? "1" : "0") << id;
    }
}

}  // namespace
