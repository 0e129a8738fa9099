// Finding tables: property matching, full rooms, private codes, simultaneous creators.
#include <future>

#include "core/tests/RoomServerFixture.h"

namespace kelvora::room::testing {
namespace {

using RoomMatching = RoomServerFixture;

TEST_F(RoomMatching, TwoPlayersWithTheSameTableEndInOneRoom) {
    auto a = player("11");
    auto b = player("12");
    // The first call has opened the table and seated its player before the second player looks, so
    // the second finds it instead of creating another.
    std::string room_a = a->findOrCreate("One2One", 2, table());
    std::string room_b = b->findOrCreate("One2One", 2, table());
    ASSERT_FALSE(room_a.empty());
    EXPECT_EQ(room_a, room_b);
    auto joined = a->waitFor(op("member_joined"));
    ASSERT_TRUE(joined);
    EXPECT_EQ((*joined)["user"], "12");
}

TEST_F(RoomMatching, AnyDifferentPropertyNeverMatches) {
    struct Case {
        const char* what;
        Json properties;
    };
    // Each case differs from the waiting table (fee 10, prize 18, limit "2", type 1) in at least
    // one property; the seats case changes both limit and type.
    const Case cases[] = {
        {"entry fee", table(20, 18)},
        {"prize", table(10, 30)},
        {"seats", table(10, 18, "4", 2)},
        {"domain",
         [] {
             auto t = table();
             t["DOMAIN"] = "http://elsewhere/";
             return t;
         }()},
        {"game type", table(10, 18, "2", 2)},
    };
    auto first = player("21");
    ASSERT_FALSE(first->findOrCreate("One2One", 2, table()).empty());
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each case its own user, 30 to 34, because signing in again as the same
        // user would replace the earlier session.
        auto other = player("3" + std::to_string(n++));
        EXPECT_EQ(code(other->joinProperties(c.properties)), 2) << c.what;
    }
    // The control: an equal table still matches at the end, so the refusals above came from the
    // properties and not from a table that had gone or filled up.
    auto same = player("29");
    EXPECT_EQ(code(same->joinProperties(table())), 0);
}

TEST_F(RoomMatching, NumbersAndTextsOfTheSameValueMatch) {
    auto a = player("41");
    std::string room = a->findOrCreate("One2One", 2, table());
    auto b = player("42");
    // Every number in table() is text here and its one numeric text, UserLimit, is a number, so
    // matching has to compare values across types in both directions.
    Json as_text = {{"GameType", "1"},
                    {"GAME_ENTRY", "10"},
                    {"GAME_PRICE", "18"},
                    {"UserLimit", 2},
                    {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
    EXPECT_EQ(b->joinProperties(as_text).value("room", ""), room);
}

TEST_F(RoomMatching, FullRoomIsNeverJoined) {
    auto a = player("51");
    auto b = player("52");
    std::string room = a->findOrCreate("One2One", 2, table());
    ASSERT_EQ(b->findOrCreate("One2One", 2, table()), room);
    auto c = player("53");
    // The same full room gives two codes: matching skips it and reports nothing found (2), while
    // asking for it by id reports a refusal (6).
    EXPECT_EQ(code(c->joinProperties(table())), 2);
    EXPECT_EQ(code(c->join(room)), 6);
    // The third player's own create opens a new table rather than squeezing in.
    std::string third = c->findOrCreate("One2One", 2, table());
    EXPECT_FALSE(third.empty());
    EXPECT_NE(third, room);
}

TEST_F(RoomMatching, PrivateTableIsJoinedByItsCodeOnly) {
    auto owner = player("61");
    Json props = table(50, 90, "2", 4);
    Json created = owner->create("private", "ludo", 2, props);
    ASSERT_EQ(code(created), 0);
    std::string id = created["room"];
    EXPECT_EQ(id.size(), 8u);
    ASSERT_EQ(code(owner->join(id)), 0);

    auto stranger = player("62");
    // One of the two seats is still free, so the stranger is turned away because the table is
    // private, not because it is full.
    EXPECT_EQ(code(stranger->joinProperties(props)), 2);
    // Picks a code that is certain to differ from the real one, even if that happens to be all Z.
    EXPECT_EQ(code(stranger->join("ZZZZZZZZ" == id ? "YYYYYYYY" : "ZZZZZZZZ")), 2);

    auto friend_ = player("63");
    // Codes are typed by people: case and separators do not matter.
    std::string typed = id.substr(0, 4) + "-" + id.substr(4);
    for (auto& ch : typed) ch = static_cast<char>(std::tolower(ch));
    Json joined = friend_->join(typed);
    EXPECT_EQ(code(joined), 0);
    // The answer carries the code as the server issued it, not as it was typed, and lists the
    // members in the order they joined.
    EXPECT_EQ(joined["room"], id);
    EXPECT_EQ(joined["members"], Json::array({"61", "63"}));
}

TEST_F(RoomMatching, PracticeAndPrivateTablesAreNeverShared) {
    struct Case {
        const char* name;
        int max_users;
        Json properties;
    };
    const Case cases[] = {{"Practice", 1, table(0, 0, "2", 3)},
                          {"private", 2, table(50, 90, "2", 4)}};
    for (const auto& c : cases) {
        auto a = player("67");
        auto b = player("68");
        Json ra = a->create(c.name, "ludo", c.max_users, c.properties);
        // Both players create with identical arguments. For a One2One table that leads to a shared
        // room, but for these names each create must give a room of its own.
        Json rb = b->create(c.name, "ludo", c.max_users, c.properties);
        ASSERT_EQ(code(ra), 0) << c.name;
        EXPECT_NE(ra["room"], rb["room"]) << c.name;
    }
}

TEST_F(RoomMatching, GuessingTableCodesIsLimitedPerPlayer) {
    auto owner = player("65");
    std::string id = owner->create("private", "ludo", 2, table(50, 90, "2", 4))["room"];
    auto guesser = player("66");
    // Ten different wrong codes, ending in 2 to B, use up the allowance. The eleventh attempt is
    // refused with 10 although its code is right.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(code(guesser->join("ZZZZZZZ" + std::string(1, "23456789AB"[i]))), 2);
    EXPECT_EQ(code(guesser->join(id)), 10);
    // A fresh connection of the same player does not start a fresh count.
    guesser.reset();
    auto again = player("66");
    EXPECT_EQ(code(again->join(id)), 10);
}

TEST_F(RoomMatching, SimultaneousCreatesOfOnePublicTableMeet) {
    auto a = player("71");
    auto b = player("72");
    // Both looked and found nothing; both now create at the same moment.
    ASSERT_EQ(code(a->joinProperties(table(5, 9))), 2);
    ASSERT_EQ(code(b->joinProperties(table(5, 9))), 2);
    // The async policy forces a separate thread for each create. A deferred call would run only at
    // get(), one after the other, and the two would not overlap.
    auto ca = std::async(std::launch::async,
                         [&] { return a->create("One2One", "ludo", 2, table(5, 9)); });
    auto cb = std::async(std::launch::async,
                         [&] { return b->create("One2One", "ludo", 2, table(5, 9)); });
    Json ra = ca.get(), rb = cb.get();
    ASSERT_EQ(code(ra), 0);
    ASSERT_EQ(code(rb), 0);
    EXPECT_EQ(ra["room"], rb["room"]);
    // Creating does not seat a player, so each still has to join. Both succeed because the shared
    // table has two seats.
    EXPECT_EQ(code(a->join(ra["room"])), 0);
    EXPECT_EQ(code(b->join(rb["room"])), 0);
}

TEST_F(RoomMatching, HeldSeatKeepsATableForItsCreator) {
    auto a = player("81");
    // Creating without joining holds one of the two seats. That leaves one for the next player,
    // the one after finds no match (2), and the creator can still take the held seat.
    Json created = a->create("One2One", "ludo", 2, table(7, 12));
    // Two others arrive before the creator joins: only one seat is free for them.
    auto b = player("82");
    auto c = player("83");
    EXPECT_EQ(code(b->joinProperties(table(7, 12))), 0);
    EXPECT_EQ(code(c->joinProperties(table(7, 12))), 2);
    EXPECT_EQ(code(a->join(created["room"])), 0);
}

TEST_F(RoomMatching, JoiningAnotherRoomLeavesTheFirst) {
    auto a = player("91");
    auto b = player("92");
    std::string first = a->findOrCreate("One2One", 2, table(1, 1));
    ASSERT_EQ(b->findOrCreate("One2One", 2, table(1, 1)), first);
    // No leave request is sent. Taking a seat at the second table gives up the first, which the
    // player left behind sees as member_left.
    std::string second = a->findOrCreate("One2Four", 4, table(1, 3, "4", 2));
    ASSERT_FALSE(second.empty());
    auto left = b->waitFor(op("member_left"));
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["user"], "91");
}

}  // namespace
}  // namespace kelvora::room::testing
