/*
 * Tests the engine through SceneHarness: a test loads a small scene or creates objects, advances
 * simulated time by frames or seconds, then checks what happened. The evidence comes from the
 * shared journal of lifecycle calls, counters on the test controllers, object state and the log.
 * Most tests use the EngineTest fixture; a few standalone ones build their own harness.
 */
#include "platform/Engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/tests/TestControllers.h"
#include "testing/SceneHarness.h"

using namespace engine;
using enginetest::journal;

namespace {

class EngineTest : public ::testing::Test {
  protected:
    // Each test gets a new fixture and so a new harness, but the journal is reached through a free
    // function and would carry entries over. The harness is built before this runs, so controllers
    // are registered after the engine exists and before any scene loads.
    void SetUp() override {
        enginetest::registerTestControllers();
        journal().clear();
    }
    SceneHarness h{enginetest::testAssets()};
};

// The whole journal is compared, so an extra or repeated call fails just like a wrong order. The
// object is hidden before it is destroyed, which must not bring a second OnDisable.
TEST_F(EngineTest, LifecycleRunsInOrderFromCreationToDestruction) {
    h.load("TestA");
    auto& rec = h.object("Recorder");
    rec.setActive(false);
    rec.destroy();
    h.frames(1);
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"Recorder.Awake", "Recorder.OnEnable", "Recorder.Start",
                                        "Recorder.OnDisable", "Recorder.OnDestroy"}));
    EXPECT_FALSE(h.exists("Recorder"));
}

TEST_F(EngineTest, HiddenObjectWaitsForAwakeUntilShown) {
    auto& e = h.engine();
    auto* obj = e.createObject("Late");
    // Hidden before the controller is added, so that the controller never sees an active object
    // until setActive(true).
    obj->setActive(false);
    auto& rec = obj->addController<enginetest::TestRecorder>();
    EXPECT_FALSE(rec.awoken);
    obj->setActive(true);
    h.frames(1);
    EXPECT_EQ(journal(), (std::vector<std::string>{"Late.Awake", "Late.OnEnable", "Late.Start"}));
}

// The test attaches no handler of its own: the click can reach the Recorder only through what the
// scene data names.
TEST_F(EngineTest, ButtonInDataCallsTheNamedOperation) {
    h.load("TestA");
    h.tap("Play");
    EXPECT_EQ(h.controller<enginetest::TestRecorder>("Recorder").clicks, 1);
    // Taps on the label inside the button reach the button.
    Vec2 p = h.worldPosition("PlayLabel");
    EXPECT_EQ(h.engine().input().hitTest(p), &h.object("Play"));
}

TEST_F(EngineTest, RefsFollowTheSceneData) {
    h.load("TestA");
    auto& rec = h.controller<enginetest::TestRecorder>("Recorder");
    // ASSERT ends the test here on a null reference, which the next line would dereference.
    ASSERT_NE(rec.ref("label"), nullptr);
    EXPECT_EQ(rec.ref("label")->name(), "Title");
}

TEST_F(EngineTest, TimedRoutineWalksSixStepsInOnePointTwoSeconds) {
    h.load("TestA");
    auto& rec = h.controller<enginetest::TestRecorder>("Recorder");
    int steps = 0;
    double finishedAt = -1;
    // The coroutine reaches its captures through the lambda object, so walk must stay in scope
    // until the routine has ended.
    auto walk = [&](int n) -> Routine {
        for (int i = 0; i < n; ++i) {
            co_await WaitSeconds{0.2};
            ++steps;
        }
        finishedAt = h.engine().time();
    };
    double start = h.engine().time();
    rec.startRoutine(walk(6));
    // The waits end at about 0.2, 0.4, 0.6 and 0.8 s, and the fifth near 1.0, so 0.9 lies clear of
    // both neighbours. The next 0.35 s lead to 1.25, just past the sixth.
    h.seconds(0.9);
    EXPECT_EQ(steps, 4);  // 0.2 s each, resumed on the first frame past each wait
    h.seconds(0.35);
    EXPECT_EQ(steps, 6);
    EXPECT_NEAR(finishedAt - start, 1.2, 2.0 / 60);
}

TEST_F(EngineTest, RoutinesStopWithTheirObject) {
    h.load("TestA");
    auto& rec = h.controller<enginetest::TestRecorder>("Recorder");
    int ticks = 0;
    // The loop has no exit of its own, so only hiding the object can stop the count.
    auto forever = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    rec.startRoutine(forever());
    h.frames(3);
    int seen = ticks;
    h.object("Recorder").setActive(false);
    h.frames(3);
    EXPECT_EQ(ticks, seen);
}

// The first call is due at 5 s and then one each second. Checks at 4.9 and 7.95 s fall just before
// a due time, so the expected counts are 0 and 3. Two single calls share one counter, and a total
// of 1 shows that only the cancelled one was dropped.
TEST_F(EngineTest, RepeatingCallRunsOnScheduleUntilCancelled) {
    h.load("TestA");
    auto& rec = h.controller<enginetest::TestRecorder>("Recorder");
    int calls = 0, once = 0;
    TimerId id = rec.invokeRepeating(5, 1, [&] { ++calls; });
    TimerId single = rec.invoke(0.5, [&] { ++once; });
    TimerId cancelled = rec.invoke(0.5, [&] { ++once; });
    rec.cancelInvoke(cancelled);
    h.seconds(4.9);
    EXPECT_EQ(calls, 0);
    h.seconds(3.05);  // 5, 6, 7
    EXPECT_EQ(calls, 3);
    rec.cancelInvoke(id);
    h.seconds(3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(h.engine().scheduler().pending(single));
}

TEST_F(EngineTest, CallsOfADestroyedObjectNeverRun) {
    h.load("TestA");
    auto& rec = h.controller<enginetest::TestRecorder>("Recorder");
    int calls = 0;
    rec.invokeRepeating(0, 0.1, [&] { ++calls; });
    h.frames(1);
    h.object("Recorder").destroy();
    h.frames(1);
    // Read after the frame that follows destroy, so only calls later than that count as failures.
    // A surviving timer would add about ten in the next second.
    int seen = calls;
    h.seconds(1);
    EXPECT_EQ(calls, seen);
}

TEST_F(EngineTest, TweensEndExactlyOnTheirTarget) {
    auto& e = h.engine();
    auto* a = e.createObject("A");
    auto* b = e.createObject("B");
    bool doneA = false, doneB = false;
    e.tweens().move(a, {100, -50}, 0.5, e.time(), Ease::Linear, [&] { doneA = true; });
    e.tweens().moveBySpeed(b, {300, 400}, 1000, e.time(), Ease::OutQuad, [&] { doneB = true; });
    e.tweens().scale(a, {3, 3}, 0.25, e.time());
    h.seconds(0.25);
    EXPECT_NEAR(a->transform.position.x, 50, 3);  // linear: halfway at half time
    EXPECT_EQ(a->transform.scale, (Vec2{3, 3}));
    // Now 0.55 s in, past the end of both moves. The positions are compared without tolerance, so
    // a tween that stopped a rounding error short of its target would fail.
    h.seconds(0.3);
    EXPECT_EQ(a->transform.position, (Vec2{100, -50}));
    EXPECT_EQ(b->transform.position, (Vec2{300, 400}));  // 500 units at 1000/s: 0.5 s
    EXPECT_TRUE(doneA && doneB);
}

TEST_F(EngineTest, FindByTagSkipsHiddenObjects) {
    h.load("TestA");
    auto& e = h.engine();
    EXPECT_EQ(e.findWithTag("Goti"), &h.object("Play"));
    EXPECT_EQ(e.findAllWithTag("Goti").size(), 1u);
    h.object("HiddenGoti").setActive(true);
    EXPECT_EQ(e.findAllWithTag("Goti").size(), 2u);
    // Hiding the parent is enough to hide Play from findWithTag and find, although Play's own
    // active flag is untouched. findAny still returns it.
    h.object("Root").setActive(false);
    EXPECT_EQ(e.findWithTag("Goti"), nullptr);
    EXPECT_EQ(e.find("Play"), nullptr);
    EXPECT_NE(e.findAny("Play"), nullptr);
}

TEST_F(EngineTest, SceneLoadKeepsLongLivedObjectsAndTheFirstInstanceWins) {
    h.load("TestA");
    auto* first = enginetest::TestSingleton::instance;
    ASSERT_NE(first, nullptr);
    h.engine().loadScene("TestB");
    EXPECT_EQ(h.scene(), "TestA");  // not before the end of the frame
    h.frames(2);
    EXPECT_EQ(h.scene(), "TestB");
    EXPECT_EQ(enginetest::TestSingleton::instance, first);
    EXPECT_FALSE(h.exists("Recorder"));
    int channels = 0;
    // Adds 1 for each object named Channel, so a duplicate left over from the scene change would
    // make the total 2.
    h.engine().forEachObject([&](GameObject& o) { channels += o.name() == "Channel"; });
    EXPECT_EQ(channels, 1);
    EXPECT_TRUE(first->gameObject().longLived());
}

// Covers two sources of objects: Popup, which is present in the scene but hidden, and Box, which
// is copied by path under Root and is active at once.
TEST_F(EngineTest, TemplatesAreCopiedFromData) {
    h.load("TestA");
    EXPECT_EQ(h.object("Popup").child("msgText")->name(), "msgText");
    EXPECT_FALSE(h.shown("Popup"));
    auto* copy = h.engine().instantiate("_prefeb/Box", &h.object("Root"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->image()->sprite, "images/dot");
    EXPECT_TRUE(copy->activeInHierarchy());
}

TEST_F(EngineTest, BackKeyIsSeenOnceByFrameAndByFixedStepReaders) {
    h.load("TestA");
    auto& rec = h.controller<enginetest::TestRecorder>("Recorder");
    // At 50 fixed steps a second a step lasts 0.02 s, or four of these frames, and ten frames span
    // about two steps. A press forgotten after one frame could miss the fixed step, and one held
    // until that step could be counted several times by Update.
    h.frameDt(0.005);  // frames shorter than a fixed step: most frames run none
    h.engine().input().pressBack();
    h.frames(10);
    EXPECT_EQ(rec.backInUpdate, 1);
    EXPECT_EQ(rec.backInFixed, 1);
}

TEST_F(EngineTest, FixedStepRunsFiftyTimesASecond) {
    h.load("TestA");
    auto& rec = h.controller<enginetest::TestRecorder>("Recorder");
    // Steps already run while loading are subtracted. Two seconds at 50 a second make 100, with
    // one step of slack for where the steps fall against the frames.
    int before = rec.fixedSteps;
    h.seconds(2);
    EXPECT_NEAR(rec.fixedSteps - before, 100, 1);
}

TEST_F(EngineTest, TextEntryFollowsTheFieldKindAndLimit) {
    auto& e = h.engine();
    auto* obj = e.createObject("Mobile");
    auto& f = obj->addInput();
    f.kind = TextKind::Phone;
    f.characterLimit = 10;
    std::string ended;
    f.onEndEdit.push_back([&](const std::string& t) { ended = t; });
    ASSERT_TRUE(e.input().tap(obj));
    EXPECT_TRUE(e.textEntry().visible());
    // Dropping the dash and spaces leaves twelve digits, "987654321099", and the limit of 10 then
    // cuts the last two.
    e.textEntry().setText("98-765 43210 99");
    EXPECT_EQ(f.text, "9876543210");
    e.textEntry().done();
    EXPECT_FALSE(e.textEntry().visible());
    EXPECT_EQ(ended, "9876543210");
}

// The throwing controller is created first and fails on every frame, yet the other must still
// count all three updates. The log has to name both the failed method and the exception's text.
TEST_F(EngineTest, FailingControllerDoesNotStopTheFrame) {
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    auto& e = h.engine();
    e.createObject("Bad")->addController<Thrower>();
    int ok = 0;
    struct Counter : Behaviour {
        int* n;
        explicit Counter(int* n) : n(n) {}
        void Update() override { ++*n; }
    };
    e.createObject("Good")->addController<Counter>(&ok);
    h.frames(3);
    EXPECT_EQ(ok, 3);
    EXPECT_TRUE(h.log().contains("Update failed: boom"));
}

}  // namespace

namespace {

TEST(EngineDrawOrder, LongLivedOverlayCoversTheSceneAndTakesItsTaps) {
    enginetest::registerTestControllers();
    SceneHarness h{enginetest::testAssets()};
    h.load("TestA");
    auto* overlay = h.engine().createObject("Overlay");
    overlay->transform.size = {720, 1280};
    overlay->addImage();
    h.engine().dontDestroyOnLoad(overlay);
    // The position is taken once and used for both hit tests, so the only thing that changes
    // between them is whether the overlay is active.
    Vec2 play = h.worldPosition("Play");
    // The last root is the one on top, so it covers the scene and is hit first.
    EXPECT_EQ(h.engine().roots().back(), overlay);
    EXPECT_EQ(h.engine().input().hitTest(play), overlay);
    overlay->setActive(false);
    EXPECT_EQ(h.engine().input().hitTest(play), &h.object("Play"));
}

}  // namespace

namespace {

TEST(EngineHierarchy, AnObjectNeverMovesUnderItsOwnChild) {
    SceneHarness h{enginetest::testAssets()};
    auto& e = h.engine();
    auto* a = e.createObject("A");
    auto* b = e.createObject("B", a);
    auto* c = e.createObject("C", b);
    // With A above B above C, this would close the hierarchy into a ring. The move is refused with
    // a log line and both ends keep their parents.
    a->setParent(c);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(c->parent(), b);
    EXPECT_TRUE(h.log().contains("Cannot move A under its own child C"));
    c->setParent(a);  // moving up is fine
    EXPECT_EQ(c->parent(), a);
}

}  // namespace

namespace {

TEST(EngineResources, DownloadedPicturesLiveInTheirOwnFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("kelvora-downloads-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Resources res(enginetest::testAssets());
    res.setDownloadFolder(dir.string());
    // The path is worked out from the name alone, before any file exists; hasSprite is what looks
    // for the file.
    EXPECT_EQ(res.downloadFile("downloads/ABC"), (dir / "ABC.png").string());
    EXPECT_FALSE(res.hasSprite("downloads/ABC"));
    std::ofstream(dir / "ABC.png") << "png";
    // The same Resources object must find the file as soon as it is written, so the earlier miss
    // must not have been remembered.
    EXPECT_EQ(res.spriteFile("downloads/ABC"), (dir / "ABC.png").string());
    EXPECT_EQ(res.downloadFile("images/dot"), "");  // only the downloads prefix
    // A name that climbs out of the folder gets an empty path, like one without the prefix.
    EXPECT_EQ(res.downloadFile("downloads/../x"), "");
    EXPECT_TRUE(res.hasSprite("images/dot"));
    fs::remove_all(dir);
}

}  // namespace

namespace {

// The order of the screens is data beside the scenes, not a list in the engine.
TEST_F(EngineTest, BuildOrderComesFromTheScenesFolder) {
    EXPECT_EQ(h.engine().library().buildOrder(), (std::vector<std::string>{"TestA", "TestB"}));
    h.load("TestB");
    // The index is the scene's position in the build order, counted from 0. An unknown name gives
    // -1, and a folder that does not exist gives an empty order.
    EXPECT_EQ(h.engine().activeSceneBuildIndex(), 1);
    EXPECT_EQ(h.engine().library().buildIndex("Elsewhere"), -1);
    EXPECT_TRUE(SceneLibrary::readBuildOrder("/no/such/folder").empty());
}

}  // namespace
