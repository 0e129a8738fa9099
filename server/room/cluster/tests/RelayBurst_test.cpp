// Bursts of frames through the relay: three nodes of plain chat rooms on a real Redis, one room
// at home on the first node with a member on each node. Every member sends a burst as fast as
// its socket takes it; every member must get every chat, in each sender's order, none doubled.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/RoomServerHost.h"
#include "kelvora/common/testing/RedisServer.h"
#include "plugin/ChatRoomGame.h"
#include "testing/FakeApiServer.h"
#include "testing/RoomTestClient.h"

using namespace kelvora::room;
using namespace kelvora::room::testing;
using Json = nlohmann::json;
using kelvora::common::testing::RedisServer;

namespace {

TEST(RelayBurst, EveryChatReachesEveryMemberInOrderAcrossNodes) {
    auto redis = RedisServer::start();
    if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
    FakeApiServer api;
    api.acceptAnyToken(true);
    std::vector<std::unique_ptr<RoomServerHost>> nodes;
    for (int i = 0; i < 3; ++i) {
        RoomServerSettings s;
        s.api_url = api.baseUrl();
        s.server_key = api.serverKey();
        s.threads = 1;
        s.frames_per_second = 1e6;
        s.frame_burst = 1e6;
        s.redis = redis->url();
        s.node = "burst" + std::to_string(i);
        nodes.push_back(std::make_unique<RoomServerHost>(s, chatRoomFactory()));
        nodes.back()->start();
    }

    // Member i on node i; the room is made on the first.
    std::vector<std::unique_ptr<RoomTestClient>> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(std::make_unique<RoomTestClient>("127.0.0.1", nodes[i]->port()));
        ASSERT_EQ(members.back()->connect(std::to_string(i + 1), "T" + std::to_string(i + 1)), 0);
    }
    std::string room =
        members[0]->create("burst", "chat", 3, Json::object()).value("room", std::string());
    ASSERT_FALSE(room.empty());
    for (auto& m : members) {
        Json joined;
        // The code may reach the directory a moment after its creator heard of it.
        for (int tries = 0; tries < 50; ++tries) {
            joined = m->join(room);
            if (joined.value("code", -1) != 2) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(joined.value("code", -1), 0) << joined.dump();
        ASSERT_EQ(m->subscribe(room).value("code", -1), 0);
    }

    constexpr int kBurst = 400;
    for (int n = 1; n <= kBurst; ++n)
        for (int i = 0; i < 3; ++i)
            members[i]->chat(std::to_string(i + 1) + " " + std::to_string(n));

    for (int i = 0; i < 3; ++i) {
        std::map<std::string, int> last;  // sender -> the last number heard
        int heard = 0;
        while (heard < 3 * kBurst) {
            auto chat = members[i]->waitChat("", "", std::chrono::seconds(10));
            ASSERT_TRUE(chat) << "member " << i + 1 << " heard " << heard << " of " << 3 * kBurst;
            ASSERT_EQ(chat->value("room", ""), room);
            std::string sender = chat->value("sender", "");
            std::string text = chat->value("text", "");
            auto space = text.find(' ');
            ASSERT_NE(space, std::string::npos) << text;
            ASSERT_EQ(text.substr(0, space), sender) << "sender taken from the frame: " << text;
            int number = std::stoi(text.substr(space + 1));
            ASSERT_EQ(number, last[sender] + 1) << "from " << sender << " to member " << i + 1;
            last[sender] = number;
            ++heard;
        }
        EXPECT_TRUE(members[i]->nothing([](const Json& j) { return j.value("op", "") == "chat"; },
                                        std::chrono::milliseconds(200)))
            << "member " << i + 1 << " heard more than was sent";
    }
    members.clear();
    nodes.clear();
}

}  // namespace
