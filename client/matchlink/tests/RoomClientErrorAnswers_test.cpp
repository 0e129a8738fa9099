// The room client when the server answers a request with an "error" frame carrying the
// request's seq: the failure reaches the request's own callback, so a room search waiting
// for its result is not left hanging.
#include <gtest/gtest.h>

#include "matchlink/tests/ScriptedServer.h"
#include "platform/WebSocketRoomClient.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Writes every answer as a word and its code into one list, so a test sees both which callback
// fired and in what order.
struct Heard : engine::RoomListener {
    std::vector<std::string> results;  // "create 4", "failed 4"...
    void onConnectDone(int c) override { results.push_back("connect " + std::to_string(c)); }
    void onCreateRoomDone(int c, const engine::RoomData&) override {
        results.push_back("create " + std::to_string(c));
    }
    void onJoinRoomDone(int c, const engine::RoomData&) override {
        results.push_back("join " + std::to_string(c));
    }
    void onSubscribeRoomDone(int c, const std::string&) override {
        results.push_back("subscribe " + std::to_string(c));
    }
    void onRequestFailed(int c, const std::string&) override {
        results.push_back("failed " + std::to_string(c));
    }
};

// Answers connect with `connectAnswer`; every later request with an error of code 10.
ScriptedServer::Script errorsAfter(json connectAnswer) {
    // Captures the connect answer by value, because the script outlives this function and runs on
    // the server's thread.
    return [connectAnswer](const json& req) -> std::vector<json> {
        json answer = req.value("op", "") == "connect"
                          ? connectAnswer
                          : json{{"op", "error"}, {"code", 10}, {"reason", "rate_limited"}};
        // Echoing seq is what ties the answer to its request; without it the client could not tell
        // which callback the error belongs to.
        if (req.contains("seq")) answer["seq"] = req["seq"];
        return {answer};
    };
}

// Keeps polling the client, since the test relies on pollFor to bring answers to the listener. The
// condition is tested once more at the end, so a result that arrives with the last poll still
// counts, and a silent server costs five seconds at most.
bool waitFor(engine::WebSocketRoomClient& client, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < end) client.pollFor(5);
    return done();
}

TEST(RoomClientErrorAnswers, ErrorForARequestReachesThatRequestsCallback) {
    // The same error frame must come out through a different callback for each request. Both ways
    // of joining report through the join callback, while a failed chat goes to the general
    // onRequestFailed.
    struct Case {
        const char* expected;
        std::function<void(engine::RoomClient&)> request;
    } cases[] = {
        {"create 10", [](auto& c) { c.createRoom("One2One", "ludo", 2, {}); }},
        {"join 10", [](auto& c) { c.joinRoom("K7PQ2MZX"); }},
        {"join 10", [](auto& c) { c.joinRoomWithProperties({}); }},
        {"subscribe 10", [](auto& c) { c.subscribeRoom("K7PQ2MZX"); }},
        {"failed 10", [](auto& c) { c.sendChat("hi"); }},
    };
    for (const auto& c : cases) {
        // A fresh server for each case, because one takes a single connection only. Its connect
        // answer has code 0, so the error that follows can only belong to the request under test.
        ScriptedServer server(errorsAfter(
            {{"op", "connect_result"}, {"code", 0}, {"session", "s1"}, {"allowance", 120}}));
        engine::WebSocketRoomClient client;
        Heard heard;
        client.addListener(&heard);
        client.configure("", "127.0.0.1", server.port);
        client.connect("17", "tok-17");
        // The request may go out only once connect has been answered; this also fixes "connect 0"
        // as the first entry.
        ASSERT_TRUE(waitFor(client, [&] { return heard.results.size() == 1; }));
        c.request(client);
        ASSERT_TRUE(waitFor(client, [&] { return heard.results.size() == 2; })) << c.expected;
        // Comparing the full list also shows that the error was not reported through a second
        // callback as well.
        EXPECT_EQ(heard.results, (std::vector<std::string>{"connect 0", c.expected}));
    }
}

// An error in reply to connect itself must look like an ordinary failed connect, here code 4, and
// leave the client idle instead of waiting for a connect_result.
TEST(RoomClientErrorAnswers, ErrorForConnectIsAConnectResult) {
    ScriptedServer server([](const json& req) -> std::vector<json> {
        return {{{"op", "error"}, {"seq", req["seq"]}, {"code", 4}, {"reason", "bad_request"}}};
    });
    engine::WebSocketRoomClient client;
    Heard heard;
    client.addListener(&heard);
    client.configure("", "127.0.0.1", server.port);
    client.connect("17", "tok-17");
    ASSERT_TRUE(waitFor(client, [&] { return !heard.results.empty(); }));
    EXPECT_EQ(heard.results, std::vector<std::string>{"connect 4"});
    EXPECT_EQ(client.state(), engine::RoomClient::State::Idle);
}

}  // namespace
