// The Redis client and subscriber against a real redis-server on loopback.
#include "kelvora/common/RedisClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kelvora/common/testing/RedisServer.h"

using namespace kelvora::common;
using kelvora::common::testing::RedisServer;
using namespace std::chrono_literals;

namespace {

template <class F>
bool eventually(F done, std::chrono::milliseconds up_to = 5s) {
    auto until = std::chrono::steady_clock::now() + up_to;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class RedisTest : public ::testing::Test {
  protected:
    void SetUp() override {
        redis = RedisServer::start();
        if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
    }
    RedisAddress address() const { return RedisAddress::parse(redis->url()); }
    std::unique_ptr<RedisServer> redis;
};

}  // namespace

TEST(RedisAddressTest, ReadsUrlsAndNamesWhatIsWrong) {
    struct Case {
        const char* url;
        const char* host;
        int port, db;
    } good[] = {
        {"redis://10.0.0.7:6380/2", "10.0.0.7", 6380, 2},
        {"redis://cache", "cache", 6379, 0},
        {"redis://:7000", "127.0.0.1", 7000, 0},
        {"redis://127.0.0.1:6379/", "127.0.0.1", 6379, 0},
    };
    for (const auto& c : good) {
        auto a = RedisAddress::parse(c.url);
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.db, c.db) << c.url;
    }
    for (const char* bad : {"http://127.0.0.1:6379", "redis://h:0", "redis://h:70000",
                            "redis://h:12x", "redis://h:6379/-1"})
        EXPECT_THROW(RedisAddress::parse(bad), std::invalid_argument) << bad;
}

TEST(RedisAddressTest, ReadsAUserAndPasswordAndNeverShowsThePassword) {
    struct Case {
        const char* url;
        const char* user;
        const char* password;
        const char* host;
        int port, db;
        const char* shown;
    } good[] = {
        {"redis://:s3cret@10.0.0.7:6380/2", "", "s3cret", "10.0.0.7", 6380, 2,
         "redis://:***@10.0.0.7:6380/2"},
        {"redis://rooms:s3cret@cache", "rooms", "s3cret", "cache", 6379, 0,
         "redis://rooms:***@cache:6379/0"},
        // An '@' or ':' in the password, plain or %-encoded.
        {"redis://:s3@c:ret@h:7000", "", "s3@c:ret", "h", 7000, 0, "redis://:***@h:7000/0"},
        {"redis://r%40x:s3%2Fcr%25et@h", "r@x", "s3/cr%et", "h", 6379, 0,
         "redis://r@x:***@h:6379/0"},
    };
    for (const auto& c : good) {
        auto a = RedisAddress::parse(c.url);
        EXPECT_EQ(a.user, c.user) << c.url;
        EXPECT_EQ(a.password, c.password) << c.url;
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.db, c.db) << c.url;
        EXPECT_EQ(a.url(), c.shown);
    }
    // A separate password setting wins over the address's; an empty one leaves it.
    EXPECT_EQ(RedisAddress::parse("redis://:old@h", "s3cret").password, "s3cret");
    EXPECT_EQ(RedisAddress::parse("redis://:old@h", "").password, "old");
    auto apart = RedisAddress::parse("redis://rooms@h", "s3cret");
    EXPECT_EQ(apart.user, "rooms");
    EXPECT_EQ(apart.password, "s3cret");
    EXPECT_THROW(RedisAddress::parse("redis://rooms@h", ""), std::invalid_argument)
        << "a user with no password anywhere";
    EXPECT_EQ(RedisAddress::masked("redis://u:s3cret@h:1/0"), "redis://u:***@h:1/0");
    EXPECT_EQ(RedisAddress::masked("redis://h:1/0"), "redis://h:1/0");

    for (const char* bad :
         {"redis://:@h", "redis://:s3cret%zz@h", "redis://:s3cret%4@h", "redis://:s3cret@h:0",
          "redis://u:s3cret@h:6379/x", "http://:s3cret@h"}) {
        try {
            RedisAddress::parse(bad);
            ADD_FAILURE() << "accepted " << RedisAddress::masked(bad);
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
        }
    }
}

TEST_F(RedisTest, AnswersEveryKindOfReplyAndKeepsTheOrderOfPipelinedCommands) {
    RedisClient client(address());
    EXPECT_EQ(client.call({"SET", "k", std::string("a\0b", 3)}).text, "OK");
    EXPECT_EQ(client.call({"GET", "k"}).text, std::string("a\0b", 3));
    EXPECT_TRUE(client.call({"GET", "missing"}).nil());
    EXPECT_FALSE(client.call({"NOSUCHCOMMAND"}).ok());
    client.call({"RPUSH", "l", "x", "y"});
    auto list = client.call({"LRANGE", "l", "0", "-1"});
    ASSERT_EQ(list.elements.size(), 2u);
    EXPECT_EQ(list.elements[1].text, "y");

    // Replies come back through the poster in the order the commands were sent.
    std::mutex m;
    std::vector<long long> seen;
    auto post = [&](std::function<void()> fn) {
        std::lock_guard lock(m);
        fn();
    };
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i)
        client.command(
            {"INCR", "n"}, [&](RedisReply r) { seen.push_back(r.integer); }, post);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return seen.size() == kCount;
    }));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(seen[i], i + 1);
}

TEST_F(RedisTest, ScriptsRunBySha1AndAreLoadedAgainWhenRedisForgetsThem) {
    RedisClient client(address());
    RedisScript script("return redis.call('INCRBY', KEYS[1], ARGV[1])");
    EXPECT_EQ(client.callScript(script, {"s"}, {"5"}).integer, 5);
    client.call({"SCRIPT", "FLUSH"});
    EXPECT_EQ(client.callScript(script, {"s"}, {"2"}).integer, 7);
    auto broken = client.callScript(RedisScript("return redis.call('NOPE')"), {}, {});
    EXPECT_FALSE(broken.ok());
}

TEST_F(RedisTest, SurvivesARedisRestartFailingFastWhileItIsAway) {
    RedisTimings quick;
    quick.first_retry = 20ms;
    quick.longest_retry = 100ms;
    RedisClient client(address(), quick);
    std::mutex m;
    std::vector<std::string> got;
    RedisSubscriber subscriber(
        address(),
        [&](const std::string& channel, const std::string& payload) {
            std::lock_guard lock(m);
            got.push_back(channel + ":" + payload);
        },
        quick);
    subscriber.subscribe("node.a");
    ASSERT_TRUE(subscriber.waitReady(5s));
    for (const char* p : {"1", "2", "3"}) client.call({"PUBLISH", "node.a", p});
    client.call({"PUBLISH", "node.b", "elsewhere"});
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return got.size() == 3;
    }));
    EXPECT_EQ(got, (std::vector<std::string>{"node.a:1", "node.a:2", "node.a:3"}));

    redis->kill();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.call({"PING"}).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s) << "a command waited for Redis";
    EXPECT_FALSE(client.connected());

    redis->restart();
    ASSERT_TRUE(eventually([&] { return client.call({"PING"}).ok(); }));
    ASSERT_TRUE(eventually([&] { return subscriber.ready(); }));
    client.call({"PUBLISH", "node.a", "after"});
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return got.size() == 4;
    }));
    EXPECT_EQ(got.back(), "node.a:after");

    subscriber.unsubscribe("node.a");
    ASSERT_TRUE(eventually([&] {
        return client.call({"PUBSUB", "NUMSUB", "node.a"}).elements.at(1).integer == 0;
    }));
}

TEST(RedisAuthTest, SignsInOnEveryConnectionAndSaysClearlyWhenThePasswordIsWrong) {
    auto redis = RedisServer::start("s3cret-pw");
    if (!redis) GTEST_SKIP() << RedisServer::kAbsent;
    RedisTimings quick;
    quick.first_retry = 20ms;
    quick.longest_retry = 100ms;
    auto withPassword = [&](const std::string& password) {
        return RedisAddress::parse(redis->url(), password);
    };

    // The password in the address or given apart, on a database other than 0.
    RedisClient inUrl(
        RedisAddress::parse("redis://:s3cret-pw@127.0.0.1:" + std::to_string(redis->port()) + "/3"),
        quick);
    EXPECT_EQ(inUrl.call({"SET", "k", "v"}).text, "OK");
    RedisClient apart(withPassword("s3cret-pw"), quick);
    EXPECT_TRUE(apart.call({"GET", "k"}).nil()) << "db 0 is not db 3";
    EXPECT_EQ(inUrl.call({"GET", "k"}).text, "v");

    struct Bad {
        std::string password;
        const char* says;
    } bad[] = {{"wrong-pw", "Redis refused the password"}, {"", "without a password"}};
    for (const auto& b : bad) {
        RedisClient client(withPassword(b.password), quick);
        RedisReply r = client.call({"PING"});
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.text.find(b.says), std::string::npos) << r.text;
        EXPECT_NE(client.lastError().find(b.says), std::string::npos) << client.lastError();
        EXPECT_FALSE(client.connected());
        for (const std::string& text : {r.text, client.lastError()}) {
            EXPECT_EQ(text.find("s3cret-pw"), std::string::npos) << text;
            EXPECT_EQ(text.find("wrong-pw"), std::string::npos) << text;
        }
    }

    // Pub/sub signs in too, and both sign in again after Redis comes back.
    std::mutex m;
    std::vector<std::string> got;
    RedisSubscriber subscriber(
        withPassword("s3cret-pw"),
        [&](const std::string&, const std::string& payload) {
            std::lock_guard lock(m);
            got.push_back(payload);
        },
        quick);
    subscriber.subscribe("ch");
    ASSERT_TRUE(subscriber.waitReady(5s)) << subscriber.lastError();
    RedisSubscriber refused(
        withPassword("wrong-pw"), [](const std::string&, const std::string&) {}, quick);
    refused.subscribe("ch");
    EXPECT_FALSE(refused.waitReady(500ms));
    EXPECT_NE(refused.lastError().find("Redis refused the password"), std::string::npos);

    redis->restart();
    ASSERT_TRUE(eventually([&] { return apart.call({"PING"}).ok(); })) << apart.lastError();
    ASSERT_TRUE(eventually([&] { return subscriber.ready(); })) << subscriber.lastError();
    apart.call({"PUBLISH", "ch", "after the restart"});
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return !got.empty();
    }));
    EXPECT_EQ(got.back(), "after the restart");
}
