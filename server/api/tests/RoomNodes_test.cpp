// The room-server nodes USER_INFO hands out: read from the nodes' heartbeat records in a real
// redis-server, spread over a game's nodes, and the service file's servers without Redis.
#include "RoomNodes.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "TestServer.h"
#include "kelvora/common/Form.h"
#include "kelvora/common/testing/RedisServer.h"

using namespace kelvora::api;
using namespace kelvora::api::test;
using kelvora::common::RedisAddress;
using kelvora::common::RedisClient;
using kelvora::common::testing::RedisServer;
using namespace std::chrono_literals;

namespace {

// Plays the part of room nodes by writing heartbeat records into a real Redis, then asks an API
// server over HTTP which room server it hands out. SetUp starts Redis and a client for it;
// startApi() then builds the API on that Redis and signs up the user whose token handed() sends,
// so it has to run first. beat() may come before startApi(), to be there for the first read, or
// after it. Later changes reach the replies with a delay, which is why tests poll with
// eventually(). The last test gives records straight to RoomNodes::parseRecord, with no server.
template <class F>
bool eventually(F done, std::chrono::milliseconds upTo = 10s) {
    auto until = std::chrono::steady_clock::now() + upTo;
    while (!done()) {
        // The deadline is looked at only after a failed try, so done runs at least once, and a
        // slow call inside it can overrun upTo.
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The "game_info" text of a USER_INFO body, exactly as sent.
std::string gameInfoText(const std::string& body) {
    auto from = body.find(R"("game_info":)");
    // Relies on LUDO_DATA coming right after game_info in the reply. If that order changes, the
    // end is not found and the result is empty.
    auto to = body.find(R"(,"LUDO_DATA":)");
    if (from == std::string::npos || to == std::string::npos) return "";
    // Steps over the 12 characters of the quoted name and its colon, leaving the value alone.
    from += 12;
    return body.substr(from, to - from);
}

// Posts the form by hand and returns the body unparsed, because the caller compares text, where
// key order and spacing count.
std::string userInfoBody(TestServer& server, const TestUser& user) {
    kelvora::common::Form form;
    form.add("TAG", "USER_INFO");
    form.add("key", server.settings().clientKey);
    form.add("gameVersion", "1.0");
    form.add("fcm", "");
    form.add("device", "test-device");
    form.add("token", user.token);
    return httpPost(server.base() + "/app/vp3.4/", form.encode()).body;
}

// host:port of each game's server in a USER_INFO reply.
struct Handed {
    std::string ludo, snakes;
};

class RoomNodesApi : public ::testing::Test {
  protected:
    void SetUp() override {
        redis = RedisServer::start();
        // A skip in SetUp keeps the test body from running, so the null client and api are not
        // touched.
        if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
        client = std::make_unique<RedisClient>(RedisAddress::parse(redis->url()));
    }
    // fallbackSeconds is how long the last nodes read stay in use once Redis stops answering; the
    // tests with 4 and 0 rely on it.
    void startApi(int fallbackSeconds = 30) {
        Settings settings = testSettings(dir.path());
        settings.redis = redis->url();
        settings.redisFallbackSeconds = fallbackSeconds;
        api = std::make_unique<TestServer>("sqlite", settings);
        user = api->signUp("9000000101");
    }
    // One beat of a node, as a room node writes it.
    void beat(const std::string& game, const std::string& node, const std::string& port,
              int64_t sessions = 0, const std::string& tls = "0", int ttlMs = 3000) {
        // For game ludo and node l1 this gives kelvora:ludo:node:l1, while the name l1 goes into
        // the set kelvora:ludo:nodes.
        const std::string record = "kelvora:" + game + ":node:" + node;
        ASSERT_TRUE(client
                        ->call({"HSET", record, "host", "10.0.0.7", "port", port, "tls", tls,
                                "sessions", std::to_string(sessions)})
                        .ok());
        // Only the record expires. The name stays in the set, so a node that stops beating is a
        // listed name without a record. A failed ASSERT leaves beat() but not the calling test.
        ASSERT_TRUE(client->call({"PEXPIRE", record, std::to_string(ttlMs)}).ok());
        ASSERT_TRUE(client->call({"SADD", "kelvora:" + game + ":nodes", node}).ok());
    }
    Handed handed() {
        Json info = api->call("USER_INFO", {{"token", user.token}}, user.token);
        const Json& g = info["data"]["game_info"];
        auto at = [](const Json& s) {
            return s["ipaddress"].get<std::string>() + ":" + s["port"].get<std::string>();
        };
        return {at(g["ludo_server"]), at(g["snake_server"])};
    }

    // Members are destroyed in reverse order, so api goes before the directory and the Redis it
    // was set up with.
    std::unique_ptr<RedisServer> redis;
    std::unique_ptr<RedisClient> client;
    TempDir dir;
    std::unique_ptr<TestServer> api;
    TestUser user;
};

TEST_F(RoomNodesApi, NodesAppearingAndExpiringChangeWhatIsHandedOutGameByGame) {
    startApi();
    EXPECT_EQ(handed().ludo, "127.0.0.1:8491");
    EXPECT_EQ(handed().snakes, "127.0.0.1:8492");

    // Sixty seconds keep l1 alive through the checks on snakes, until the test itself cuts its
    // life to 300 ms.
    beat("ludo", "l1", "9001", 0, "1", 60000);
    ASSERT_TRUE(eventually([&] { return handed().ludo == "10.0.0.7:9001"; }));
    Json info = api->call("USER_INFO", {{"token", user.token}}, user.token);
    const Json& ludo = info["data"]["game_info"]["ludo_server"];
    EXPECT_EQ(ludo["tls"], "1");
    EXPECT_EQ(ludo["key"], "kelvora-ludo");  // the game's key, from the service file
    EXPECT_EQ(handed().snakes, "127.0.0.1:8492") << "a ludo node is never a snakes server";

    beat("snakes", "s1", "9101");
    ASSERT_TRUE(eventually([&] { return handed().snakes == "10.0.0.7:9101"; }));
    EXPECT_EQ(handed().ludo, "10.0.0.7:9001");

    // l1 stops beating: its record expires and ludo clients go back to the configured server.
    ASSERT_TRUE(client->call({"PEXPIRE", "kelvora:ludo:node:l1", "300"}).ok());
    ASSERT_TRUE(eventually([&] { return handed().ludo == "127.0.0.1:8491"; }));
    EXPECT_EQ(handed().snakes, "10.0.0.7:9101");
}

// The beats come before startApi(), so the three nodes are already there when the API first reads
// Redis. They live for the default 3000 ms, and the 40 requests have to fit into that time.
TEST_F(RoomNodesApi, SpreadsClientsOverTheNodesWithFewestSessions) {
    beat("ludo", "busy", "9001", 1000);
    beat("ludo", "a", "9002", 0);
    beat("ludo", "b", "9003", 0);
    startApi();
    ASSERT_TRUE(eventually([&] { return handed().ludo != "127.0.0.1:8491"; }));
    std::map<std::string, int> count;
    for (int i = 0; i < 40; ++i) ++count[handed().ludo];
    EXPECT_EQ(count.count("10.0.0.7:9001"), 0u) << "the busy node gets no one";
    EXPECT_EQ(count["10.0.0.7:9002"] + count["10.0.0.7:9003"], 40);
    // The sum is 40, so a split of 22 to 18 just passes and 23 to 17 fails.
    EXPECT_NEAR(count["10.0.0.7:9002"], count["10.0.0.7:9003"], 4);
}

TEST_F(RoomNodesApi, RedisDownKeepsTheLastNodesThenFallsBackAndRecovers) {
    beat("ludo", "l1", "9001", 0, "0", 60000);
    startApi(4);
    ASSERT_EQ(handed().ludo, "10.0.0.7:9001");  // read before the first request

    redis->kill();
    // Well inside the grace of 4 seconds, but long enough for the API to have met the dead Redis.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(handed().ludo, "10.0.0.7:9001") << "the last nodes read while Redis is away";
    ASSERT_TRUE(eventually([&] { return handed().ludo == "127.0.0.1:8491"; }));

    redis->restart();
    // Waits until the test's own client is connected again, since beat() asserts that its commands
    // succeed.
    ASSERT_TRUE(eventually([&] { return client->call({"PING"}).ok(); }));
    // A new node on a new port: 9002 can only come from a read made after the restart, not from
    // remembered nodes.
    beat("ludo", "l2", "9002");
    EXPECT_TRUE(eventually([&] { return handed().ludo == "10.0.0.7:9002"; }));
}

// With no grace at all, nodes must still not lapse between two successful reads; only a failed
// read may drop them.
TEST_F(RoomNodesApi, NoGraceHandsOutLiveNodesUntilTheFirstFailedRead) {
    beat("ludo", "l1", "9001", 0, "0", 60000);
    startApi(0);
    std::this_thread::sleep_for(1500ms);  // reads after the first one
    EXPECT_EQ(handed().ludo, "10.0.0.7:9001");
    redis->kill();
    EXPECT_TRUE(eventually([&] { return handed().ludo == "127.0.0.1:8491"; }, 3s));
}

TEST_F(RoomNodesApi, WithoutRedisOrWithoutNodesTheReplyIsTheServiceFilesExactly) {
    // This API has a Redis with no nodes in it, while the plain one below is built without
    // startApi()'s Redis settings. Both must send the same text.
    startApi();
    TempDir plainDir;
    TestServer plain("sqlite", testSettings(plainDir.path()));
    TestUser plainUser = plain.signUp("9000000102");
    const std::string expected = ServiceConfig::load(plain.settings().serviceFile)->gameInfoJson;
    EXPECT_EQ(gameInfoText(userInfoBody(plain, plainUser)), expected);
    EXPECT_EQ(gameInfoText(userInfoBody(*api, user)), expected);
}

TEST_F(RoomNodesApi, SignsInToARedisThatAsksForAPassword) {
    // Replaces the password-free Redis from SetUp, so the client has to be rebuilt too. startApi()
    // is not used because it sets no password.
    redis = RedisServer::start("api-s3cret");
    client = std::make_unique<RedisClient>(RedisAddress::parse(redis->url(), "api-s3cret"));
    beat("ludo", "l1", "9001", 0, "0", 60000);
    Settings settings = testSettings(dir.path());
    settings.redis = redis->url();
    settings.redisPassword = "api-s3cret";
    api = std::make_unique<TestServer>("sqlite", settings);
    user = api->signUp("9000000103");
    EXPECT_TRUE(eventually([&] { return handed().ludo == "10.0.0.7:9001"; }));

    // A wrong password reads nothing: the service file's servers, as with Redis away.
    TempDir wrongDir;
    Settings wrong = testSettings(wrongDir.path());
    wrong.redis = redis->url();
    wrong.redisPassword = "not-it";
    TestServer refused("sqlite", wrong);
    TestUser other = refused.signUp("9000000104");
    // A fixed wait, not eventually(): the expected port is also the one handed out before any node
    // is read, so polling would succeed at once and prove nothing.
    std::this_thread::sleep_for(1200ms);
    Json info = refused.call("USER_INFO", {{"token", other.token}}, other.token);
    EXPECT_EQ(info["data"]["game_info"]["ludo_server"]["port"], "8491") << info.dump();
}

TEST(RoomNodeRecord, UnusableRecordsAreLeftOut) {
    using Fields = std::vector<std::string>;
    // Fields are a flat list of names and values in turn. Host and port are required, tls and
    // sessions may be absent, and 65536 is one above the highest port.
    struct Case {
        Fields fields;
        bool usable;
    } cases[] = {
        {{"host", "h", "port", "9001", "tls", "1", "sessions", "5"}, true},
        {{"host", "h", "port", "9001"}, true},  // plain, no load yet
        {{"host", "h", "port", "9001", "sessions", "many"}, true},
        {{"port", "9001"}, false},
        {{"host", "h"}, false},
        {{"host", "h", "port", "0"}, false},
        {{"host", "h", "port", "65536"}, false},
        {{"host", "h", "port", "90x1"}, false},
        {{"host", "h", "port", "9001", "tls", "yes"}, false},
        {{"host", "h\n\"x", "port", "9001"}, false},
    };
    for (const Case& c : cases) {
        auto node = RoomNodes::parseRecord("n", c.fields);
        EXPECT_EQ(node.has_value(), c.usable) << ::testing::PrintToString(c.fields);
    }
    // An unreadable load does not cost the node its place; it counts as 0 sessions, the same as an
    // idle node.
    auto node = RoomNodes::parseRecord("n", {"host", "h", "port", "9001", "sessions", "many"});
    ASSERT_TRUE(node);
    EXPECT_EQ(node->sessions, 0);
}

}  // namespace
