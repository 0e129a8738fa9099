/*
 * Exercises the HTTP client against small test servers and checks what its completions report.
 * Most tests start a request whose callback stores the response in a local, then let runFrames()
 * alternate the server's pump() with the client's poll() until that local is filled. Completions
 * are delivered from poll(), so a test that stops polling gets no answer. The cases cover form
 * encoding, address rules, failures, time and size limits, completion order, cancelling, requests
 * started from a callback, and certificate checking.
 */
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/tests/HttpsTestServer.h"
#include "testing/HttpTestServer.h"

using engine::HttpClient;
using engine::HttpFields;
using engine::HttpLimits;
using engine::HttpResponse;
using namespace engine::testing;

namespace {

// Runs "frames" of the loop until done() or the wall-clock guard runs out; returns the frames.
template <class Done>
int runFrames(HttpClient& client, HttpTestServer* server, Done done, int guardMs = 5000) {
    // A steady clock keeps the guard right if the system time is changed. When the guard runs out
    // the loop simply ends without failing the test, so callers must check afterwards for what
    // they waited for.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    int frames = 0;
    while (!done() && std::chrono::steady_clock::now() < until) {
        // The server has no thread of its own here, so without pumping it neither side would
        // progress. Tests whose peer needs no pumping pass null.
        if (server) server->pump();
        client.poll();
        ++frames;
        // Pauses at least a millisecond per frame, so the loop does not spin and a 300 ms wait
        // gives at most about 300 frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
}

// Puts the request's method into the body, so a test can tell from the reply that the method
// arrived: a POST gets {"echo":"POST"}.
HttpTestServer echoServer() {
    return HttpTestServer([](const TestHttpRequest& r) {
        return TestHttpReply{200, "{\"echo\":\"" + r.method + "\"}"};
    });
}

}  // namespace

TEST(HttpClient, PostsFormFieldsInOrderAndDeliversTheBody) {
    HttpTestServer server = echoServer();
    HttpClient client;
    // "TAG" appears twice and "zeta" stands before "alpha", so a client that merged or sorted the
    // keys would fail. The values bring a space, '&', '=', a three-byte UTF-8 character and an
    // empty string to the encoder.
    const HttpFields fields = {{"TAG", "LOGIN"},
                               {"email", "a b&c=d"},
                               {"zeta", "\xE2\x82\xB9 5"},
                               {"alpha", ""},
                               {"TAG", "again"}};
    std::optional<HttpResponse> got;
    client.postForm(server.url("/app/"), fields, [&](const HttpResponse& r) { got = r; });
    runFrames(client, &server, [&] { return got.has_value(); });

    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok) << got->error;
    EXPECT_EQ(got->httpStatus, 200);
    EXPECT_EQ(got->body, "{\"echo\":\"POST\"}");
    ASSERT_EQ(server.received().size(), 1u);
    const auto& req = server.received()[0];
    EXPECT_EQ(req.path, "/app/");
    EXPECT_EQ(req.headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.form, fields);
    // A space becomes '+' and reserved or non-ASCII bytes become %XX: "a b&c=d" turns into
    // a+b%26c%3Dd, and the bytes E2 82 B9 into %E2%82%B9. An empty value keeps its '='.
    EXPECT_EQ(req.body, "TAG=LOGIN&email=a+b%26c%3Dd&zeta=%E2%82%B9+5&alpha=&TAG=again");
}

// A 503 still counts as a full reply: ok is false, but the status and the body reach the caller,
// and error carries the protocol and number as text.
TEST(HttpClient, NonSuccessStatusIsAFailureWithTheBodyKept) {
    HttpTestServer server([](const TestHttpRequest&) { return TestHttpReply{503, "busy"}; });
    HttpClient client;
    std::optional<HttpResponse> got;
    client.postForm(server.url(), {{"a", "1"}}, [&](const HttpResponse& r) { got = r; });
    runFrames(client, &server, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(got->httpStatus, 503);
    EXPECT_EQ(got->error, "HTTP/1.1 503");
    EXPECT_EQ(got->body, "busy");
}

// checkAddress() returns an empty string for an accepted address and a reason otherwise. By
// default plain http passes for loopback only, which includes all of 127.x.x.x.
// "127.0.0.1.example.com" is a host name that merely begins like such an address, so comparing
// prefixes would let it through.
TEST(HttpClient, AddressRules) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8480/app/vp3.4/", true},
        {"http://127.3.4.5/", true},
        {"http://localhost:1/", true},
        {"http://[::1]:80/", true},
        {"https://api.example.com/app/", true},
        {"http://api.example.com/app/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://10.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"not an address", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpClient::checkAddress(c.url).empty(), c.allowed) << c.url;
    }
    // Picture downloads take plain http from anywhere, but still no other scheme.
    EXPECT_EQ(HttpClient::checkAddress("http://pictures.example.com/a.png", true), "");
    EXPECT_NE(HttpClient::checkAddress("file:///etc/passwd", true), "");
}

// Even a refusal known at once has to wait for poll(). A callback run inside postForm() would
// reach a caller that does not have the request's id yet.
TEST(HttpClient, RefusedAddressCompletesOnALaterPollNeverInsideTheCall) {
    HttpClient client;
    std::optional<HttpResponse> got;
    client.postForm("http://example.com/", {}, [&](const HttpResponse& r) { got = r; });
    EXPECT_FALSE(got);
    client.poll();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_NE(got->error.find("cleartext"), std::string::npos);
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST(HttpClient, PortNobodyListensOnFailsWithAnErrorText) {
    ClosedPort closed;
    HttpClient client;
    std::optional<HttpResponse> got;
    client.postForm(closed.url(), {{"a", "1"}}, [&](const HttpResponse& r) { got = r; });
    runFrames(client, nullptr, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    // With no reply there is no status to report, so it stays 0 and the error text alone tells the
    // cause.
    EXPECT_EQ(got->httpStatus, 0);
    EXPECT_FALSE(got->error.empty());
}

TEST(HttpClient, BlackHoledHostTimesOutWhileTheLoopKeepsRunning) {
    BlackHoleListener hole;
    HttpClient client;
    HttpLimits limits;
    // The connect limit is below the total one, so the connect phase ends first. Both are far
    // below the 5000 ms guard of runFrames(), so a request that ends does so through its limits.
    limits.connectTimeoutMs = 300;
    limits.totalTimeoutMs = 600;
    std::optional<HttpResponse> got;
    client.postForm(
        hole.url(), {{"a", "1"}}, [&](const HttpResponse& r) { got = r; }, limits);
    // The frame count is the real check here: a poll() that blocked until the timeout would leave
    // only a few frames, while frames of about a millisecond give far more than 20 in 300 ms.
    const int frames = runFrames(client, nullptr, [&] { return got.has_value(); });
    ASSERT_TRUE(got) << "the limits never ended the request";
    EXPECT_FALSE(got->ok);
    // curl words it either way, depending on whether the limit fired before its own retry.
    const bool connectFailed = got->error.find("Failed to connect") != std::string::npos ||
                               got->error.find("Connection timeout") != std::string::npos ||
                               got->error.find("Connection timed out") != std::string::npos;
    EXPECT_TRUE(connectFailed) << got->error;
    // Each poll returned at once: the loop ran many frames while the request waited.
    EXPECT_GT(frames, 20);
}

TEST(HttpClient, AcceptedButSilentServerIsEndedByTheTotalLimit) {
    // Returning nullopt leaves the request recorded but unanswered. The connection itself
    // succeeds, so the connect limit cannot be what ends the request.
    HttpTestServer server([](const TestHttpRequest&) { return std::nullopt; });
    HttpClient client;
    HttpLimits limits;
    limits.totalTimeoutMs = 300;
    std::optional<HttpResponse> got;
    client.postForm(
        server.url(), {}, [&](const HttpResponse& r) { got = r; }, limits);
    runFrames(client, &server, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(server.received().size(), 1u);
}

TEST(HttpClient, CompletionsRunInTheOrderRepliesArrive) {
    HttpTestServer server([](const TestHttpRequest&) { return std::nullopt; });
    HttpClient client;
    std::vector<std::string> order;
    client.postForm(server.url("/first"), {},
                    [&](const HttpResponse& r) { order.push_back(r.body); });
    client.postForm(server.url("/second"), {},
                    [&](const HttpResponse& r) { order.push_back(r.body); });
    // Both requests must have arrived before either is answered, because respond() takes an index
    // into received().
    runFrames(client, &server, [&] { return server.received().size() == 2; });
    ASSERT_EQ(server.received().size(), 2u);
    // Answer whichever request was "/second" first.
    const size_t second = server.received()[0].path == "/second" ? 0 : 1;
    server.respond(second, {200, "second"});
    // Waits for this completion before the other reply is sent. If both replies were ready in one
    // poll(), the order would prove nothing.
    runFrames(client, &server, [&] { return order.size() == 1; });
    server.respond(1 - second, {200, "first"});
    runFrames(client, &server, [&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

TEST(HttpClient, CancelledRequestNeverCompletes) {
    HttpTestServer server = echoServer();
    HttpClient client;
    bool called = false;
    bool other = false;
    auto id = client.postForm(server.url(), {}, [&](const HttpResponse&) { called = true; });
    // The second request marks the time: once its reply has been delivered, the loop has run long
    // enough for the cancelled one to have shown up too.
    client.postForm(server.url(), {}, [&](const HttpResponse&) { other = true; });
    client.cancel(id);
    runFrames(client, &server, [&] { return other; });
    EXPECT_TRUE(other);
    EXPECT_FALSE(called);
}

// The callback calls postForm() while poll() is still delivering, so the client must cope with its
// requests changing at that moment. done reaches 1 in the outer callback and 2 in the inner one.
TEST(HttpClient, CompletionMayStartAnotherRequest) {
    HttpTestServer server = echoServer();
    HttpClient client;
    int done = 0;
    client.postForm(server.url(), {}, [&](const HttpResponse&) {
        ++done;
        client.postForm(server.url(), {}, [&](const HttpResponse&) { ++done; });
    });
    runFrames(client, &server, [&] { return done == 2; });
    EXPECT_EQ(done, 2);
}

TEST(HttpClient, DownloadRespectsItsSizeLimit) {
    const std::string picture(5000, 'p');
    HttpTestServer server([&](const TestHttpRequest&) {
        return TestHttpReply{200, picture, "image/png"};
    });
    HttpClient client;
    std::optional<HttpResponse> small, big;
    client.get(server.url("/pic.png"), [&](const HttpResponse& r) { small = r; });
    // Both requests fetch the same 5000 bytes. This one starts from the download limits and lowers
    // only the body size to 1000, so the size is what makes it fail.
    HttpLimits tight = HttpClient::downloadLimits();
    tight.maxBodyBytes = 1000;
    client.get(
        server.url("/pic.png"), [&](const HttpResponse& r) { big = r; }, tight);
    runFrames(client, &server, [&] { return small && big; });
    ASSERT_TRUE(small && big);
    EXPECT_TRUE(small->ok);
    EXPECT_EQ(small->body, picture);
    EXPECT_EQ(small->contentType, "image/png");
    EXPECT_EQ(server.received()[0].method, "GET");
    EXPECT_FALSE(big->ok);
    EXPECT_NE(big->error.find("larger"), std::string::npos);
}

// An https address passes the address rules, so the refusal has to come from the certificate
// check. The server runs on its own thread, hence the null passed to runFrames().
TEST(HttpClient, HttpsServerWithAnUnverifiableCertificateIsRefused) {
    HttpsTestServer tls;
    HttpClient client;
    std::optional<HttpResponse> got;
    client.postForm(tls.url("/app/"), {{"password", "secret"}},
                    [&](const HttpResponse& r) { got = r; });
    runFrames(client, nullptr, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_NE(got->error.find("certificate"), std::string::npos) << got->error;
    // Without a completed handshake the server never gets to read a request, so the password field
    // was not handed over.
    EXPECT_FALSE(tls.handshakeCompleted());
}
