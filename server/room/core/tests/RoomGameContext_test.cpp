// What a game plugged into a room sees and can do through its context.
#include <atomic>
#include <memory>
#include <mutex>

#include "core/tests/RoomServerFixture.h"

namespace kelvora::room::testing {
namespace {

// Records hooks as lines; answers a few chat commands by acting on its context.
class RecordingGame : public RoomGame {
  public:
    // The game keeps references to the fixture's list and mutex, so both must outlive it. The base
    // TearDown ensures that by destroying the host before the fixture's members go.
    RecordingGame(RoomContext& ctx, std::vector<std::string>& events, std::mutex& mutex)
        : ctx_(ctx), events_(events), mutex_(mutex) {}

    // Refusing here is what a joining client sees as code 6, the code it also gets for a full
    // room.
    bool acceptsMember(const Account& a) override { return a.user_id != "666"; }
    void onMemberJoined(const Account& a) override {
        note("joined " + a.user_id + " " + a.name + " " + std::to_string(a.coin));
    }
    void onMemberSubscribed(std::string_view u) override { note("subscribed " + std::string(u)); }
    void onMemberLeft(std::string_view u, LeaveReason why) override {
        note("left " + std::string(u) + " " + std::to_string(static_cast<int>(why)));
    }
    void onMemberPaused(std::string_view u) override { note("paused " + std::string(u)); }
    void onMemberResumed(std::string_view u) override { note("resumed " + std::string(u)); }
    void onMemberDropped(std::string_view u) override { note("dropped " + std::string(u)); }
    void onMemberRecovered(std::string_view u) override { note("recovered " + std::string(u)); }
    // The message is noted before a command runs, so it is recorded even when the command closes
    // the room or removes the sender. A command must be the whole text, so a message triggers at
    // most one of them.
    void onMessage(const ClientMessage& m) override {
        note("message " + m.sender.user_id + " " + m.tag);
        if (m.text == "announce") ctx_.sendToRoom(R"({"TAG":"START_DEAL"})");
        if (m.text == "whisper") ctx_.sendToMember(m.sender.user_id, R"({"TAG":"ROOM_PRICE"})");
        if (m.text == "lock") ctx_.setJoinable(false);
        if (m.text == "timer") {
            ctx_.setTimer(std::chrono::milliseconds(20), [this] { ctx_.sendToRoom("tick"); });
            // This timer has the same delay as the one before it and is cancelled at once. When
            // "tick" arrives, "never" would have been due as well.
            auto never =
                ctx_.setTimer(std::chrono::milliseconds(20), [this] { ctx_.sendToRoom("never"); });
            ctx_.cancelTimer(never);
        }
        if (m.text == "timer-then-close") {
            // The timer is still pending when the room closes on the next statement. Its callback
            // uses this game's context, so it must not run once the room has ended.
            ctx_.setTimer(std::chrono::milliseconds(50),
                          [this] { ctx_.sendToRoom("after close"); });
            ctx_.closeRoom();
        }
        if (m.text == "fee")
            ctx_.callApi("TAKE_FEE",
                         {{"match_id", ctx_.newMatchId()},
                          {"user_id", m.sender.user_id},
                          {"amount", "30"},
                          {"game", ctx_.gameName()}},
                         [this](const ApiReply& r) {
                             // The reply comes back later through this callback. For a member with
                             // 500 coins and a fee of 30 the room is sent "fee OK 470".
                             ctx_.sendToRoom("fee " + r.status + " " + r.data.value("coin", ""));
                         });
        if (m.text == "kick") ctx_.removeMember(m.sender.user_id);
    }

    void onServerStopping() override {
        note("stopping");
        // The reply handler captures nothing, so it does not depend on the game still existing
        // when the answer arrives.
        ctx_.callApi("REFUND",
                     {{"match_id", "m-1"}, {"user_id", "301"}, {"amount", "5"}, {"game", "ludo"}},
                     [](const ApiReply&) {});
    }

  private:
    void note(std::string line) {
        // Hooks run on the server's threads while the test reads the list from its own, hence the
        // lock around every access.
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(line));
    }
    RoomContext& ctx_;
    std::vector<std::string>& events_;
    std::mutex& mutex_;
};

class RoomGameContext : public RoomServerFixture {
  protected:
    // Starts the server itself instead of calling the base SetUp, which would start one with plain
    // chat rooms. The allowance is spelled out only because the factory is the second parameter.
    void SetUp() override {
        startServer(std::chrono::seconds(120), [this](RoomContext& ctx) {
            return std::make_unique<RecordingGame>(ctx, events, mutex);
        });
        a = player("301");
        b = player("302");
        room = a->findOrCreate("One2One", 2, table());
        ASSERT_EQ(b->findOrCreate("One2One", 2, table()), room);
    }
    std::vector<std::string> recorded() {
        // Gives hooks still under way time to finish. The sleep comes before the lock, since
        // holding the mutex would block the very notes it waits for. A copy is returned, so the
        // caller can read it without locking.
        std::this_thread::sleep_for(100ms);
        std::lock_guard lock(mutex);
        return events;
    }
    std::vector<std::string> events;
    std::mutex mutex;
    std::unique_ptr<RoomTestClient> a, b;
    std::string room;
};

TEST_F(RoomGameContext, HooksSeeVerifiedMembers) {
    // The text claims player 301, but the expected line names 302, the member whose connection
    // sent it.
    b->chat(R"({"TAG":"GAME_REQUEST","PLAYER_ID":"301"})");
    b->pause();
    // Waiting for each notice before the next step keeps the recorded order fixed.
    ASSERT_TRUE(b->waitFor(op("user_paused")));
    b->resume();
    ASSERT_TRUE(b->waitFor(op("user_resumed")));
    b->drop();
    // A drop gives this client nothing to wait for, so the pause lets the server notice the lost
    // connection before the recovery arrives.
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(b->recover(), 8);
    EXPECT_EQ(a->disconnect(), 0);
    // The comparison covers order as well as content. Each findOrCreate has joined and subscribed
    // its player before the next one starts, and the final 1 is the numeric LeaveReason of a
    // requested disconnect.
    std::vector<std::string> expected = {"joined 301 Name301 500",
                                         "subscribed 301",
                                         "joined 302 Name302 500",
                                         "subscribed 302",
                                         "message 302 GAME_REQUEST",
                                         "paused 302",
                                         "resumed 302",
                                         "dropped 302",
                                         "recovered 302",
                                         "left 301 1"};
    EXPECT_EQ(recorded(), expected);
}

TEST_F(RoomGameContext, ServerMessagesComeFromTheReservedSender) {
    a->chat("announce");
    for (auto* c : {a.get(), b.get()}) {
        // "#server" cannot be taken by a player: signing in under that name is refused with code
        // 4.
        auto got = c->waitChat("#server", "START_DEAL");
        ASSERT_TRUE(got);
    }
    a->chat("whisper");
    EXPECT_TRUE(a->waitChat("#server", "ROOM_PRICE"));
    EXPECT_TRUE(b->nothing(
        [](const Json& j) { return j.value("text", "").find("ROOM_PRICE") != std::string::npos; }));
}

TEST_F(RoomGameContext, TimersFireOnceAndCancelledOnesNever) {
    a->chat("timer");
    EXPECT_TRUE(b->waitChat("#server", "tick"));
    EXPECT_TRUE(b->nothing([](const Json& j) { return j.value("text", "") == "never"; }));
}

TEST_F(RoomGameContext, ClosingEndsTheRoomAndItsTimers) {
    a->chat("timer-then-close");
    EXPECT_TRUE(a->waitFor(op("room_closed")));
    EXPECT_TRUE(b->waitFor(op("room_closed")));
    // A closed room answers like a code that never existed, with 2 rather than the 6 of a room
    // that refuses entry.
    EXPECT_EQ(code(b->join(room)), 2);
    EXPECT_TRUE(a->nothing([](const Json& j) { return j.value("text", "") == "after close"; }));
}

TEST_F(RoomGameContext, GameDecidesWhoMayJoin) {
    // The room is full anyway after a lock: check the lock on a roomier table.
    auto c = player("303");
    std::string four = c->findOrCreate("One2Four", 4, table(10, 30, "4", 2));
    auto banned = player("666");
    // Three of the four seats are free, so this 6 comes from the game's acceptsMember and not from
    // a full table.
    EXPECT_EQ(code(banned->join(four)), 6);
    c->chat("lock");
    auto d = player("304");
    // A locked table drops out of property matching, which finds nothing and gives 2. Asking for
    // it by id still finds it but is refused with 6.
    EXPECT_EQ(code(d->joinProperties(table(10, 30, "4", 2))), 2);
    EXPECT_EQ(code(d->join(four)), 6);
}

TEST_F(RoomGameContext, ApiCallsGoToTheAccountServiceWithTheServerKey) {
    a->chat("fee");
    auto got = a->waitChat("#server", "fee ");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["text"], "fee OK 470");
    auto fees = api.requests("TAKE_FEE");
    ASSERT_EQ(fees.size(), 1u);
    // The game does not pass server_key in its call, so finding it in the request shows that the
    // server adds it.
    EXPECT_EQ(fees[0].at("server_key"), api.serverKey());
    EXPECT_EQ(fees[0].at("game"), "ludo");
    // rfind with position 0 tests for a prefix: the match id must begin with the game's name and a
    // dash.
    EXPECT_EQ(fees[0].at("match_id").rfind("ludo-", 0), 0u);
}

TEST_F(RoomGameContext, RemovedMemberIsInNoRoom) {
    a->chat("kick");
    // Waiting for the notice ensures the removal is complete before the next request. The removed
    // member's connection stays open, so that request still gets an answer.
    auto left = b->waitFor(op("member_left"));
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["user"], "301");
    Json r = a->request({{"op", "chat"}, {"text", "hello?"}});
    EXPECT_EQ(r.value("reason", ""), "not_member");
}

TEST_F(RoomGameContext, StoppingLetsGamesSettleBeforeTheLoopEnds) {
    host->shutdown(std::chrono::seconds(3));
    // Polls for up to 100 * 20 ms = 2 s, inside the 3 s given to the shutdown. One room is open,
    // so exactly one refund is expected.
    for (int i = 0; i < 100 && api.requests("REFUND").empty(); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(api.requests("REFUND").size(), 1u);
    auto lines = recorded();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "stopping"), lines.end());
    // No new sockets once stopping.
    RoomTestClient late("127.0.0.1", host->port());
    EXPECT_FALSE(late.open(500ms));
}

TEST_F(RoomGameContext, StartHooksReachTheApi) {
    // Every event loop runs the hook, so replies may still arrive after the first one: they
    // write to state they share, not to this test's stack.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // The flag is captured by value in both lambdas, so each pending reply holds its own share of
    // it. It is atomic because loop threads write it while the test thread polls.
    host->runStartHooks({[answered](ServerContext& server) {
        EXPECT_EQ(server.gameName(), "ludo");
        server.callApi("MATCH_RECORD", {{"match_id", "left-open"}}, [answered](const ApiReply& r) {
            if (r.ok()) *answered = true;
        });
    }});
    for (int i = 0; i < 100 && !*answered; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(*answered);
}

}  // namespace
}  // namespace kelvora::room::testing
