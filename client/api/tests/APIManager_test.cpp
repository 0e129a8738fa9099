/*
 * Runs the API channel against a local test HTTP server and checks the forms it sends, the
 * callbacks it makes and the loading overlay it shows. World supplies the server, the engine
 * harness, the session and the channel. A test starts a request, then steps frames with runUntil
 * until the reply has had its effect, since callbacks arrive during later frames. The last test
 * leaves World out and binds the shipped assets instead.
 */
#include "api/APIManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "api/ApiControllers.h"
#include "api/tests/ApiTestWorld.h"
#include "core/PopUpScript.h"
#include "platform/ControllerRegistry.h"
#include "platform/Settings.h"

using apitest::replyWith;
using apitest::World;
using engine::testing::TestHttpReply;
using engine::testing::TestHttpRequest;

namespace {

// Counting the calls, not just noting one, lets a test catch a callback that runs twice or one
// that should not run at all.
struct Outcome {
    int calls = 0;
    bool status = false;
    std::string text;
};

// The callback holds a reference to o, so the Outcome has to stay in scope until the reply has
// been delivered.
APIManager::RequestData recordInto(Outcome& o) {
    return [&o](bool status, const std::string& text) {
        ++o.calls;
        o.status = status;
        o.text = text;
    };
}

const char* kOk = R"({"status":"OK","message":"","data":{}})";

}  // namespace

// ApiForm keeps its fields in sequence, so the comparison below checks order as well as content:
// the two login fields follow TAG, and the common fields from "key" to "token" close the form.
TEST(APIManager, CommonFieldsFollowTheOperationFieldsInOrder) {
    World w(replyWith(kOk));
    SecurePlayerPrefs::SetString("TOKEN", "tok-1");
    Outcome o;
    w.api->startRequest(ApiRequests::login("9876543210", "pw"), recordInto(o));
    w.runUntil([&] { return o.calls > 0; });

    // ASSERT stops the test here when nothing arrived, because the next line indexes the list.
    ASSERT_EQ(w.server.received().size(), 1u);
    const auto& req = w.server.received()[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/app/vp3.4/");
    EXPECT_EQ(req.headers.at("content-type"), "application/x-www-form-urlencoded");
    const ApiForm expected = {{"TAG", "LOGIN"},         {"email", "9876543210"},
                              {"password", "pw"},       {"key", apitest::kClientKey},
                              {"gameVersion", "3.4.1"}, {"fcm", ""},
                              {"device", "device-77"},  {"token", "tok-1"}};
    EXPECT_EQ(req.form, expected);
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.status);
    EXPECT_EQ(o.text, kOk);  // the body reaches the callback unchanged
    EXPECT_TRUE(w.harness.log().contains("Start Request"));
}

// No TOKEN is stored, yet the field is still expected as the last one, with an empty value.
TEST(APIManager, SignedOutRequestsSendAnEmptyToken) {
    World w(replyWith(kOk));
    Outcome o;
    w.api->startRequest(ApiRequests::leaderBoard(), recordInto(o));
    w.runUntil([&] { return o.calls > 0; });
    ASSERT_EQ(w.server.received().size(), 1u);
    EXPECT_EQ(w.server.received()[0].form.back(),
              (std::pair<std::string, std::string>{"token", ""}));
}

// One token comes from the operation's own fields, right after TAG, and the other from the common
// fields at the end. The count of two rules out a third in between.
TEST(APIManager, UserInfoCarriesTheTokenTwice) {
    World w(replyWith(R"({"status":"OK"})"));
    SecurePlayerPrefs::SetString("TOKEN", "tok-9");
    w.session->RefreshGameServer();
    // Only the request matters here, so the wait ends when the server has received it, not when
    // the reply has been handled.
    w.runUntil([&] { return !w.server.received().empty(); });
    ASSERT_EQ(w.server.received().size(), 1u);
    const auto& form = w.server.received()[0].form;
    ASSERT_GE(form.size(), 2u);
    EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"TAG", "USER_INFO"}));
    EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"token", "tok-9"}));
    EXPECT_EQ(form.back(), (std::pair<std::string, std::string>{"token", "tok-9"}));
    EXPECT_EQ(std::count_if(form.begin(), form.end(), [](auto& f) { return f.first == "token"; }),
              2);
}

TEST(APIManager, RejectedSessionGoesToLoginWithoutCallingBack) {
    // Starting in another scene makes the move to "LoginScene" visible as a change.
    World w(replyWith(R"({"status":"NOT_VALID","message":"expired"})"), "LobiScene");
    Outcome o;
    w.api->AutoHideLoading = false;  // a screen that keeps the overlay after the reply
    w.api->startRequest(ApiRequests::paymentHistory("12"), recordInto(o));
    EXPECT_TRUE(w.api->overlayShown());
    w.runUntil([&] { return w.harness.scene() == "LoginScene"; });
    EXPECT_EQ(w.harness.scene(), "LoginScene");
    EXPECT_EQ(o.calls, 0);
    EXPECT_FALSE(w.api->overlayShown());
    // Automatic hiding is back on, so the login screen's own requests are not left covered.
    EXPECT_TRUE(w.api->AutoHideLoading);
    // The channel survived the screen change.
    EXPECT_EQ(APIManager::getInstance(), w.api);
}

TEST(APIManager, RequestWithoutCallbackShowsAndHidesTheOverlayAndDropsTheReply) {
    World w(replyWith(R"({"status":"NOT_VALID"})"), "LobiScene");
    w.api->startRequest(ApiRequests::complaint("s", "t", "e", "1"));
    EXPECT_TRUE(w.api->overlayShown());
    w.runUntil([&] { return !w.api->overlayShown(); });
    EXPECT_FALSE(w.api->overlayShown());
    // Gives a late scene change two more frames to show itself before the scene is checked.
    w.harness.frames(2);
    EXPECT_EQ(w.harness.scene(), "LobiScene");  // even "NOT_VALID" is dropped unread
}

// In all three cases the callback runs once with status false and a text that explains the
// failure. They differ in the overlay: a 200 reply that cannot be parsed lifts it, while the 500
// leaves it up because automatic hiding is off.
TEST(APIManager, FailedRequestsCallBackWithStatusNo) {
    struct Case {
        const char* what;
        int httpStatus;
        std::string body;
        std::string errorPart;
    } cases[] = {
        {"server error", 500, "oops", "HTTP/1.1 500"},
        {"reply that is not JSON", 200, "<html>maintenance</html>", "not JSON"},
        {"empty reply", 200, "", "not JSON"},
    };
    for (const auto& c : cases) {
        // A new World for each case keeps the overlay, the switches and the log of one case from
        // deciding the next.
        World w(replyWith(c.body, c.httpStatus));
        Outcome o;
        w.api->AutoHideLoading = false;
        w.api->startRequest(ApiRequests::leaderBoard(), recordInto(o));
        w.runUntil([&] { return o.calls > 0; });
        EXPECT_EQ(o.calls, 1) << c.what;
        EXPECT_FALSE(o.status) << c.what;
        EXPECT_NE(o.text.find(c.errorPart), std::string::npos) << c.what << ": " << o.text;
        if (c.httpStatus == 200) {
            // Nobody else will lift the overlay for a reply nobody can read.
            EXPECT_FALSE(w.api->overlayShown()) << c.what;
        } else {
            // A transport failure follows the automatic-hiding switch; the screen decides.
            EXPECT_TRUE(w.api->overlayShown()) << c.what;
            EXPECT_TRUE(w.harness.log().contains("sdvs    HTTP/1.1 500")) << c.what;
        }
    }
}

TEST(APIManager, TransportFailureOnAPortNobodyListensOn) {
    World w(replyWith(kOk));
    engine::testing::ClosedPort closed;
    // Works on a copy, so only this channel's URL is redirected and the current settings stay as
    // they are.
    ApiSettings s = ApiSettings::current();
    s.apiBaseUrl = closed.url("");
    while (!s.apiBaseUrl.empty() && s.apiBaseUrl.back() == '/') s.apiBaseUrl.pop_back();
    w.api->URL = s.endpoint();
    Outcome o;
    w.api->startRequest(ApiRequests::leaderBoard(), recordInto(o));
    w.runUntil([&] { return o.calls > 0; });
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.status);
    EXPECT_FALSE(o.text.empty());
    // Automatic hiding was left on here, so the failure lifts the overlay, in contrast to the 500
    // case above.
    EXPECT_FALSE(w.api->overlayShown());
    EXPECT_TRUE(w.harness.log().contains("sdvs    " + o.text));
}

TEST(APIManager, DeadHostNeverFreezesAFrameAndEndsWithinTheLimits) {
    World w(replyWith(kOk));
    engine::testing::BlackHoleListener hole;
    w.api->URL = hole.url("/app/vp3.4/");
    // The limits are set before the request starts, and kept short so that the test ends in well
    // under a second or so of waiting.
    w.api->limits.connectTimeoutMs = 300;
    w.api->limits.totalTimeoutMs = 600;
    Outcome o;
    w.api->startRequest(ApiRequests::leaderBoard(), recordInto(o));
    // Counted from after the start of the request, so the check below sees only frames that ran
    // during the wait. A channel that blocked until its timeout would not reach more than 20.
    const long before = w.engine().frameCount();
    w.runUntil([&] { return o.calls > 0; });
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.status);
    EXPECT_FALSE(w.api->overlayShown());
    // Frames went on while the request waited.
    EXPECT_GT(w.engine().frameCount() - before, 20);
}

TEST(APIManager, CallbacksRunInCompletionOrder) {
    // Returning nullopt holds each request open until the test answers it through respond.
    World w([](const TestHttpRequest&) { return std::nullopt; });
    std::vector<std::string> order;
    auto note = [&order](const char* who) {
        return
            [&order, who](bool, const std::string& body) { order.push_back(who + (":" + body)); };
    };
    w.api->startRequest(ApiRequests::ludoHistory("1"), note("ludo"));
    w.api->startRequest(ApiRequests::snakeHistory("1"), note("snake"));
    w.runUntil([&] { return w.server.received().size() == 2; });
    ASSERT_EQ(w.server.received().size(), 2u);
    // The two requests may reach the server in either order, so the index is found from the TAG
    // value in the first form field.
    auto indexOf = [&](const std::string& tag) {
        return w.server.received()[0].form[0].second == tag ? 0u : 1u;
    };
    w.server.respond(indexOf("SNAKE_HISTORY"), {200, R"({"status":"OK","n":2})"});
    // Waiting for the first callback before answering the other request fixes the completion
    // order: "snake", started second, must be noted first.
    w.runUntil([&] { return order.size() == 1; });
    w.server.respond(indexOf("LUDO_HISTORY"), {200, R"({"status":"OK","n":1})"});
    w.runUntil([&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<std::string>{R"(snake:{"status":"OK","n":2})",
                                               R"(ludo:{"status":"OK","n":1})"}));
}

// Clearing ShowLoadingPage covers one request. The flag is expected to be true again afterwards,
// so the next request shows the overlay without the caller restoring it.
TEST(APIManager, SilentRequestSkipsTheOverlayOnce) {
    World w(replyWith(kOk));
    Outcome o;
    w.api->ShowLoadingPage = false;
    w.api->startRequest(ApiRequests::userInfo("t"), recordInto(o));
    EXPECT_FALSE(w.api->overlayShown());
    w.runUntil([&] { return o.calls > 0; });
    EXPECT_TRUE(w.api->ShowLoadingPage);
}

// With automatic hiding off, the overlay outlasts the callback until StopLoading is called, which
// also switches automatic hiding back on.
TEST(APIManager, OverlayHandOverWaitsForStopLoading) {
    World w(replyWith(kOk));
    Outcome o;
    w.api->AutoHideLoading = false;
    w.api->startRequest(ApiRequests::userInfo("t"), recordInto(o));
    w.runUntil([&] { return o.calls > 0; });
    EXPECT_TRUE(w.api->overlayShown());
    w.api->StopLoading();
    EXPECT_FALSE(w.api->overlayShown());
    EXPECT_TRUE(w.api->AutoHideLoading);
}

// The exception thrown by the callback must end up in the log and not escape into the frame loop;
// the second request then shows that replies are still delivered.
TEST(APIManager, FailingCallbackIsLoggedAndTheChannelGoesOn) {
    World w(replyWith(kOk));
    int later = 0;
    w.api->startRequest(ApiRequests::leaderBoard(),
                        [](bool, const std::string&) { throw std::runtime_error("row broke"); });
    w.runUntil([&] { return w.harness.log().contains("dfbdfb row broke"); });
    EXPECT_TRUE(w.harness.log().contains("dfbdfb row broke"));
    w.api->startRequest(ApiRequests::leaderBoard(), [&](bool, const std::string&) { ++later; });
    w.runUntil([&] { return later > 0; });
    EXPECT_EQ(later, 1);
}

TEST(APIManager, FirstInstanceLivesOnAndALaterOneRemovesItself) {
    World w(replyWith(kOk));
    // The pointer is kept for comparison only. The second instance removes itself during the next
    // frame, so it must not be dereferenced after that.
    auto* second = &w.engine().createObject("APIManager")->addController<APIManager>();
    w.harness.frames(1);
    EXPECT_EQ(APIManager::getInstance(), w.api);
    EXPECT_NE(APIManager::getInstance(), second);
    // Loading another scene checks that both the channel and the session outlive a scene change.
    w.harness.load("LobiScene");
    EXPECT_EQ(APIManager::getInstance(), w.api);
    EXPECT_EQ(GameManager::getInstance(), w.session);
}

TEST(APIManager, WithoutSettingsRequestsFailThroughTheirCallbacks) {
    World w(replyWith(kOk));
    // Settings that are already loaded would supply the address this test needs to be missing.
    if (engine::Settings::global().has("api_base_url")) GTEST_SKIP() << "settings loaded";
    // The old channel has to be gone first, or the new one created below would remove itself as a
    // duplicate.
    w.api->gameObject().destroy();
    w.harness.frames(1);
    ASSERT_EQ(APIManager::getInstance(), nullptr);

    // No settings handed over and no settings file to fall back on.
    const char* before = std::getenv("KELVORA_CONFIG");
    // Copied before setenv runs, because setenv may invalidate the pointer that getenv returned.
    // Later on, before is only tested for null.
    const std::string saved = before ? before : "";
    ::setenv("KELVORA_CONFIG", "/nonexistent/kelvora/client.json", 1);
    ApiSettings::clearCurrent();
    // World's pointer is moved to the new channel, as the old one was destroyed above.
    w.api = &w.engine().createObject("APIManager")->addController<APIManager>();
    w.harness.frames(1);
    const auto [status, text] = w.call(ApiRequests::leaderBoard());
    EXPECT_FALSE(status);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(w.harness.log().contains("API settings missing"));

    // Restores the variable, or removes it if it was not set before, so later tests in this
    // process see the same environment.
    if (before)
        ::setenv("KELVORA_CONFIG", saved.c_str(), 1);
    else
        ::unsetenv("KELVORA_CONFIG");
}

// Closing deactivates the pop-up's object without destroying it, so PopUp can still be read
// afterwards.
TEST(APIManager, MessagePopUpShowsTheTextUntilClosed) {
    World w(replyWith(kOk));
    w.api->ShowPopUp("Insufficient balance");
    ASSERT_NE(w.api->PopUp, nullptr);
    EXPECT_TRUE(w.api->PopUp->gameObject().activeInHierarchy());
    EXPECT_EQ(w.api->PopUp->text(), "Insufficient balance");
    EXPECT_TRUE(w.api->PopUp->call("removePopUp"));
    EXPECT_FALSE(w.api->PopUp->gameObject().activeInHierarchy());
}

TEST(APIManager, RupeeText) {
    EXPECT_EQ(APIManager::getStringCoin("100000"), "\u20B91,00,000.00");
}

TEST(APIManager, ScreenDataOverlayAndPopUpAreBound) {
    // Controllers are registered and preferences opened in memory before the asset is
    // instantiated, since World is not there to do the setup.
    registerApiControllers(engine::ControllerRegistry::global());
    engine::Preferences::shared().openInMemory();
    engine::SceneHarness h;  // the shipped assets
    engine::GameObject* channel = h.engine().instantiate("_session/APIManager");
    ASSERT_NE(channel, nullptr);
    h.frames(1);
    APIManager* api = APIManager::getInstance();
    ASSERT_NE(api, nullptr);
    // Checks that the channel's Loading reference points at the object of that name in the
    // instantiated asset.
    EXPECT_EQ(api->Loading, h.maybe("Loading"));
    EXPECT_FALSE(h.shown("Loading"));
    api->ShowLoading();
    EXPECT_TRUE(h.shown("Loading"));
    api->StopLoading();
    EXPECT_FALSE(h.shown("Loading"));

    api->ShowPopUp("Please enter a valid amount");
    EXPECT_TRUE(h.shown("PopUp"));
    EXPECT_EQ(h.text("msgText"), "Please enter a valid amount");
    // Closes through the button on screen, so its binding is tested too, not just the method
    // behind it.
    h.tap("Close");
    EXPECT_FALSE(h.shown("PopUp"));
}
