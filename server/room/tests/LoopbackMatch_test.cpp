// Whole matches through the real room server on loopback: WebSocket clients driven by
// scripted players, the referees registered under "ludo" and "snakes", and a loopback
// stand-in for the API server's internal operations.
#include <gtest/gtest.h>

#include <thread>

#include "games/ludo/LudoReferee.h"
#include "games/snakes/SnakesReferee.h"
#include "host/RoomServerHost.h"
#include "testing/FakeApiServer.h"
#include "testing/MatchOrder.h"
#include "testing/RoomTestClient.h"
#include "testing/ScriptedClient.h"
#include "testing/ScriptedPlayer.h"

using namespace kelvora::room;
using namespace kelvora::room::testing;
using Json = nlohmann::json;

namespace {

// A test calls startServer before player, because player connects to the port of the running host.
// The settings hold the address of the current api object, so whoever replaces api has to start
// the server again.
class LoopbackMatch : public ::testing::Test {
  protected:
    void TearDown() override { host.reset(); }

    void startServer(const std::string& game) {
        RoomServerSettings s;
        s.api_url = api->baseUrl();
        s.server_key = api->serverKey();
        s.game = game;
        // Scripted players answer at once, far above the per-connection rate a phone needs.
        s.frames_per_second = 100000;
        s.frame_burst = 100000;
        // The settings are filed under the name of the game being played, so both games get the
        // same two zeros.
        s.games = {{game, {{"turn_seconds", 0}, {"computer_delay_seconds", 0}}}};
        // The referees by name, as kelvora-room finds them (a test binary keeps no unused
        // registrations).
        RoomGameFactory factory = [game](RoomContext& ctx) -> std::unique_ptr<RoomGame> {
            // Dice records stay in memory.
            auto& services = ctx.shared().get<MatchServices>();
            // services has to be a reference, or the log would be set on a copy. The null check
            // keeps a log that is already there, so referees sharing these services write to one
            // log.
            if (!services.match_log) services.match_log = std::make_shared<MemoryMatchLog>();
            if (game == "snakes") return std::make_unique<SnakesReferee>(ctx);
            return std::make_unique<LudoReferee>(ctx);
        };
        host = std::make_unique<RoomServerHost>(s, factory);
        host->start();
    }

    // The account is registered before the connect, since the token has to be known by then. A
    // failed connect is only an EXPECT, as ASSERT cannot be used in a function that returns a
    // value; the caller still gets the client.
    std::unique_ptr<RoomTestClient> player(const std::string& id, long long coin = 1000) {
        api->addUser("tok-" + id, Account{id, "Name" + id, "AVTAR-1", coin, 12, 3});
        auto c = std::make_unique<RoomTestClient>("127.0.0.1", host->port());
        EXPECT_EQ(c->connect(id, "tok-" + id), 0);
        return c;
    }

    // GAME_PRICE is twice the fee: a fee of 50 sends 100, while the match test expects 90 to be
    // paid out.
    static Json table(int type, int fee, const std::string& limit) {
        return Json{{"GameType", type},
                    {"GAME_ENTRY", fee},
                    {"GAME_PRICE", fee * 2},
                    {"UserLimit", limit},
                    {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
    }

    // Seats everyone at one table and plays the match out, one thread per seat.
    std::vector<std::vector<std::string>> playMatch(
        std::vector<std::unique_ptr<RoomTestClient>>& clients, const std::string& name, int max,
        const Json& props, ScriptedGame game) {
        // Seating runs one client after another, so the first one's room exists before the next
        // one looks for a table.
        std::string room;
        for (auto& c : clients) {
            std::string got = c->findOrCreate(name, max, props);
            if (room.empty()) room = got;
            EXPECT_EQ(got, room);
        }
        // Sized before the threads start: each thread writes only its own element, so no lock is
        // needed.
        std::vector<std::vector<std::string>> seen(clients.size());
        std::vector<std::unique_ptr<ScriptedPlayer>> scripted;
        std::vector<std::thread> threads;
        // Every player exists before the first thread reads the vector.
        for (auto& c : clients)
            scripted.push_back(std::make_unique<ScriptedPlayer>(c->user(), game));
        // i is captured by value because the loop goes on changing it. The other captures are
        // references to locals, which the joins below keep valid.
        for (std::size_t i = 0; i < clients.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = playSeat(*clients[i], *scripted[i]); });
        for (auto& t : threads) t.join();
        for (std::size_t i = 0; i < clients.size(); ++i)
            EXPECT_TRUE(scripted[i]->finished()) << clients[i]->user();
        return seen;
    }

    // Polls up to 100 times, 20 ms apart, so about two seconds. Running out of time is no failure
    // here: the count reached is returned, and the caller compares it.
    long long waitForRequests(const std::string& tag, std::size_t n) {
        for (int i = 0; i < 100 && api->requests(tag).size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return static_cast<long long>(api->requests(tag).size());
    }

    // Declared before host, so it is destroyed after it.
    std::unique_ptr<FakeApiServer> api = std::make_unique<FakeApiServer>();
    std::unique_ptr<RoomServerHost> host;
};

// The expected prize is nine tenths of the fees paid in: 2 x 50 = 100 gives 90, 4 x 100 = 400
// gives 360, and 2 x 250 = 500 gives 450.
TEST_F(LoopbackMatch, PublicTablesPlayToAResultAndBookOnce) {
    struct Case {
        const char* game;
        const char* name;
        int type, seats, fee;
        long long prize;
        ScriptedGame kind;
    } cases[] = {
        {"ludo", "One2One", 1, 2, 50, 90, ScriptedGame::Ludo},
        {"ludo", "One2Four", 2, 4, 100, 360, ScriptedGame::Ludo},
        {"snakes", "One2One", 1, 2, 250, 450, ScriptedGame::Snakes},
    };
    // Runs on across the cases, so no id is used twice: 200 and 201, then 202 to 205, then 206 and
    // 207.
    int nextId = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + c.name);
        startServer(c.game);
        std::vector<std::unique_ptr<RoomTestClient>> clients;
        std::vector<std::string> ids;
        for (int i = 0; i < c.seats; ++i) {
            ids.push_back(std::to_string(nextId++));
            clients.push_back(player(ids.back()));
        }
        auto seen = playMatch(clients, c.name, c.seats,
                              table(c.type, c.fee, std::to_string(c.seats)), c.kind);
        for (const auto& texts : seen) EXPECT_EQ(checkMatchOrder(texts), "");
        EXPECT_EQ(seen[0], seen[1]) << "every seat sees the same match";

        auto result = Json::parse(seen[0].back());
        // Ludo reports a list whose first entry is the winner; snakes reports the winner's id as a
        // plain string.
        std::string winner =
            c.kind == ScriptedGame::Ludo ? result["RESULT"][0]["PLAYER_ID"] : result["RESULT"];
        EXPECT_EQ(result["VALUE"], std::to_string(c.prize));
        // Waiting for the match record comes first, so the fees and prizes below are not read
        // while the match is still being booked.
        EXPECT_EQ(waitForRequests("MATCH_RECORD", 1), 1);
        long long fees = 0;
        for (const auto& r : api->requests("TAKE_FEE"))
            if (std::find(ids.begin(), ids.end(), r.at("user_id")) != ids.end()) ++fees;
        EXPECT_EQ(fees, c.seats);
        auto prizes = api->requests("PAY_PRIZE");
        // ASSERT, because the next lines index the first prize.
        ASSERT_EQ(prizes.size(), 1u);
        EXPECT_EQ(prizes[0].at("user_id"), winner);
        EXPECT_EQ(prizes[0].at("amount"), std::to_string(c.prize));
        // In the first case the winner ends at 1000 - 50 + 90 = 1040 and the loser at 950.
        for (const auto& id : ids)
            EXPECT_EQ(api->balance(id), 1000 - c.fee + (id == winner ? c.prize : 0)) << id;
        clients.clear();
        host.reset();
        api = std::make_unique<FakeApiServer>();
    }
}

// One human seat with a fee of 0. The room is created, joined and subscribed to step by step, and
// a missing code reads as -1, so it fails the check.
TEST_F(LoopbackMatch, PracticeAgainstTheComputerBooksNoMoney) {
    startServer("ludo");
    std::vector<std::unique_ptr<RoomTestClient>> clients;
    clients.push_back(player("301"));
    auto room = clients[0]->create("Practice", "Ludo", 1, table(3, 0, "2"));
    std::string id = room.value("room", "");
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(clients[0]->join(id).value("code", -1), 0);
    ASSERT_EQ(clients[0]->subscribe(id).value("code", -1), 0);
    ScriptedPlayer scripted("301", ScriptedGame::Ludo);
    auto seen = playSeat(*clients[0], scripted);
    EXPECT_TRUE(scripted.finished());
    EXPECT_EQ(checkMatchOrder(seen), "");
    // The count is not checked: the wait gives bookings time to arrive before the test says there
    // were none.
    waitForRequests("MATCH_RECORD", 1);
    for (const char* tag : {"TAKE_FEE", "PAY_PRIZE", "REFUND"})
        EXPECT_TRUE(api->requests(tag).empty()) << tag;
    EXPECT_EQ(api->balance("301"), 1000);
}

TEST_F(LoopbackMatch, AMoveSentForAnotherPlayerIsRefused) {
    startServer("ludo");
    auto a = player("401");
    auto b = player("402");
    std::string room = a->findOrCreate("One2One", 2, table(1, 50, "2"));
    ASSERT_EQ(b->findOrCreate("One2One", 2, table(1, 50, "2")), room);
    a->chat(ScriptedPlayer("401", ScriptedGame::Ludo).gameRequest());
    b->chat(ScriptedPlayer("402", ScriptedGame::Ludo).gameRequest());
    // The second player hears the first one's roll announced, so the forged answer can carry the
    // right value and differ only in who sends it.
    auto roll = b->waitChat(std::string(kServerSender), "DICE_ROLL");
    ASSERT_TRUE(roll);
    auto announced = Json::parse((*roll)["text"].get<std::string>());
    ASSERT_EQ(announced["PLAYER"], "401");
    Json forged{{"TAG", "DICE_ROLL_DONE"}, {"PLAYER", "401"}, {"VALUE", announced["VALUE"]}};
    b->chat(forged.dump());
    EXPECT_TRUE(a->nothing([](const Json& j) {
        return j.value("text", "").find("DICE_ROLL_DONE_COMPLETE") != std::string::npos;
    }));
    // The same text from its rightful sender goes through, which shows that the refusal above was
    // about the sender and not the message.
    a->chat(forged.dump());
    EXPECT_TRUE(a->waitChat(std::string(kServerSender), "DICE_ROLL_DONE_COMPLETE"));
}

}  // namespace
