// A server with several event loops: new connections go to the loops in turn, so players
// signing in one after another land on different loops and their connections move to their
// room's loop when they join it.
#include <future>
#include <set>

#include "core/tests/RoomServerFixture.h"

namespace kelvora::room::testing {
namespace {

class RoomLoops : public RoomServerFixture {
  protected:
    void settings_hook(RoomServerSettings& s) override { s.threads = 4; }

    // Players "<first>", "<first + 1>", ... each on the next loop.
    std::vector<std::unique_ptr<RoomTestClient>> players(int first, int count) {
        std::vector<std::unique_ptr<RoomTestClient>> out;
        for (int i = 0; i < count; ++i) out.push_back(player(std::to_string(first + i)));
        return out;
    }
    static std::string privateRoom(RoomTestClient& owner, int seats) {
        Json created = owner.create("private", "ludo", seats, table(50, 90, "4", 4));
        if (code(created) != 0) return "";
        std::string room = created["room"];
        return code(owner.join(room)) == 0 && code(owner.subscribe(room)) == 0 ? room : "";
    }
};

TEST_F(RoomLoops, PlayersFromEveryLoopShareOneRoomInOrder) {
    ASSERT_EQ(host->threads(), 4u);
    auto p = players(1000, 4);
    std::string room = privateRoom(*p[0], 4);
    ASSERT_FALSE(room.empty());
    for (int i = 1; i < 4; ++i) {
        // Requests sent behind the join, before its answer, are handled after it, on the
        // room's loop; so is the ping queued before it.
        p[i]->sendText(R"({"op":"ping","seq":900})");
        p[i]->sendText(Json{{"op", "join"}, {"room", room}, {"seq", 901}}.dump());
        p[i]->sendText(Json{{"op", "subscribe"}, {"room", room}, {"seq", 902}}.dump());
        p[i]->chat("hello from " + p[i]->user());
        for (int seq : {900, 901, 902}) {
            auto answer = p[i]->waitFor([&](const Json& j) { return j.value("seq", 0) == seq; });
            ASSERT_TRUE(answer) << p[i]->user() << " seq " << seq;
            if (seq != 900) EXPECT_EQ(code(*answer), 0) << (*answer).dump();
        }
        ASSERT_TRUE(p[0]->waitChat(p[i]->user(), "hello")) << p[i]->user();
    }
    constexpr int kEach = 25;
    for (int n = 0; n < kEach; ++n)
        for (auto& sender : p) sender->chat(sender->user() + "#" + std::to_string(n));
    for (auto& receiver : p)
        for (auto& sender : p)
            for (int n = 0; n < kEach; ++n)
                ASSERT_TRUE(
                    receiver->waitChat(sender->user(), sender->user() + "#" + std::to_string(n)))
                    << receiver->user() << " missed " << sender->user() << " #" << n;
}

TEST_F(RoomLoops, DroppedSessionsAreRecoveredAndReplacedFromAnyLoop) {
    auto p = players(1100, 2);
    std::string room = privateRoom(*p[0], 2);
    ASSERT_EQ(code(p[1]->join(room)), 0);
    ASSERT_EQ(code(p[1]->subscribe(room)), 0);

    // Recovery arrives on other loops than the room's, twice.
    for (int round = 0; round < 2; ++round) {
        p[1]->drop();
        ASSERT_TRUE(p[0]->waitFor(op("user_paused")));
        p[0]->chat("while away " + std::to_string(round));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto spare = player("11" + std::to_string(50 + round));  // the next loop takes it
        ASSERT_EQ(p[1]->recover(), 8) << "round " << round;
        EXPECT_TRUE(p[1]->waitChat("1100", "while away " + std::to_string(round)));
        EXPECT_TRUE(p[0]->waitFor(op("user_resumed")));
        p[1]->chat("back " + std::to_string(round));
        EXPECT_TRUE(p[0]->waitChat("1101", "back " + std::to_string(round)));
    }

    // A second sign-in of the room's owner, on another loop, ends the first session.
    RoomTestClient again("127.0.0.1", host->port());
    ASSERT_EQ(again.connect("1100", "tok-1100"), 0);
    EXPECT_TRUE(p[0]->waitFor(op("session_replaced")));
    auto left = p[1]->waitFor(op("member_left"));
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["user"], "1100");
    EXPECT_EQ(code(again.join(room)), 0);
}

TEST_F(RoomLoops, SimultaneousJoinsNeverOverfillARoom) {
    constexpr int kSeats = 4, kJoiners = 12;
    auto owner = player("1200");
    std::string room = privateRoom(*owner, kSeats);
    ASSERT_FALSE(room.empty());
    auto joiners = players(1201, kJoiners);
    std::vector<std::future<int>> joins;
    for (auto& j : joiners)
        joins.push_back(std::async(std::launch::async, [&] { return code(j->join(room)); }));
    int joined = 0;
    for (auto& f : joins) {
        int c = f.get();
        EXPECT_TRUE(c == 0 || c == 6) << c;
        joined += c == 0;
    }
    EXPECT_EQ(joined, kSeats - 1);
    int announced = 0;
    while (owner->waitFor(op("member_joined"), std::chrono::milliseconds(300))) ++announced;
    EXPECT_EQ(announced, kSeats - 1);
}

TEST_F(RoomLoops, SimultaneousCreatorsOfPublicTablesPairUp) {
    constexpr int kPlayers = 8;
    auto p = players(1300, kPlayers);
    std::vector<std::future<std::string>> rooms;
    for (auto& c : p)
        rooms.push_back(std::async(std::launch::async,
                                   [&] { return c->findOrCreate("One2One", 2, table(7, 12)); }));
    std::map<std::string, int> seated;
    for (auto& f : rooms) {
        std::string room = f.get();
        EXPECT_FALSE(room.empty());
        ++seated[room];
    }
    // Racing creators may each open a table (finding, creating and joining are three requests),
    // but no table is ever overfilled.
    for (const auto& [room, count] : seated) EXPECT_LE(count, 2) << room;

    // One after another, on connections spread over every loop, each second player finds the
    // table the first opened on whichever loop it lives: exactly one table per pair.
    auto q = players(1400, kPlayers);
    std::map<std::string, int> paired;
    for (auto& c : q) {
        std::string room = c->findOrCreate("One2One", 2, table(7, 13));
        EXPECT_FALSE(room.empty());
        ++paired[room];
    }
    EXPECT_EQ(paired.size(), static_cast<std::size_t>(kPlayers / 2));
    for (const auto& [room, count] : paired) EXPECT_EQ(count, 2) << room;
}

}  // namespace
}  // namespace kelvora::room::testing
