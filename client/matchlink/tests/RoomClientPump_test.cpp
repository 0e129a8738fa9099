// The shared room client is polled by whichever engine runs now, also when an engine
// ends without shutting the client down and the next one takes the old one's place.
#include <gtest/gtest.h>

#include <new>

#include "matchlink/tests/FakeRoomClient.h"
#include "platform/Engine.h"

namespace {

struct CountingClient : FakeRoomClient {
    int* polls = nullptr;
    void poll() override { ++*polls; }
};

TEST(RoomClientPump, NextEngineAtTheSameAddressPollsTheClientAndKeepsItsOwnPumps) {
    int polls = 0;
    engine::RoomClient::setFactory([&] {
        auto c = std::make_unique<CountingClient>();
        c->polls = &polls;
        return c;
    });
    // One storage for both engines, so the second has the first one's address.
    alignas(engine::Engine) unsigned char storage[sizeof(engine::Engine)];
    auto* first = new (storage) engine::Engine(engine::EngineOptions{});
    engine::RoomClient::initialize("k", "127.0.0.1", 8491);
    first->frame(0.02);
    EXPECT_EQ(polls, 1);
    first->~Engine();

    auto* second = new (storage) engine::Engine(engine::EngineOptions{});
    int otherPolls = 0;
    second->addPump([&] { ++otherPolls; });  // gets the id the old room pump had
    engine::RoomClient::initialize("k", "127.0.0.1", 8491);
    second->frame(0.02);
    EXPECT_EQ(polls, 2) << "the client is polled by the engine that runs now";
    engine::RoomClient::shutdown();
    second->frame(0.02);
    EXPECT_EQ(otherPolls, 2) << "shutting the client down leaves others' pumps alone";
    second->~Engine();
    engine::RoomClient::setFactory(nullptr);
}

}  // namespace
