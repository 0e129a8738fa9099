// The autoplay driver on the real screens, without servers: steps run in order, the first
// failing step ends the run with its reason, and a script that cannot be read is refused.
#include "app/Autoplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Controllers.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/ControllerRegistry.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"

namespace {

// The code starts at -1, which none of the tests expects, so a run that never set it cannot pass.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Process id and counter together give each script its own file, both within this process and
// beside others.
std::string writeScript(const std::string& text) {
    static int n = 0;
    const auto path =
        std::filesystem::temp_directory_path() /
        ("kelvora-autoplay-" + std::to_string(::getpid()) + "-" + std::to_string(++n) + ".txt");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is handed out.
    std::ofstream(path) << text;
    return path.string();
}

class AutoplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static const bool registered =
            (registerAllControllers(engine::ControllerRegistry::global()), true);
        (void)registered;
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("TESTPHRASE_AB");
        // Assigning the new engine directly would build it while the old one still existed;
        // resetting first destroys the old one beforehand.
        engine_.reset();  // one engine at a time
        engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{});
        engine_->loadSceneNow("firstScene");
    }
    // Captures both output streams around the run, because the step log is checked on stdout and
    // the failure reason on stderr.
    Outcome run(const std::string& script) {
        Outcome r;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        r.code = runAutoplay(*engine_, writeScript(script));
        r.out = ::testing::internal::GetCapturedStdout();
        r.err = ::testing::internal::GetCapturedStderr();
        return r;
    }
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(AutoplayTest, DrivesTheScreensThroughTapsAndTyping) {
    const Outcome r =
        run("# sign-up form\n"
            "expect-scene firstScene\n"
            "tap SignUpButton\n"
            "expect-scene CreateAccount 5\n"
            "set NAME Asha Kumari\n"
            "type player_name ${NAME}\n"
            "expect-text player_name Asha Kumari\n"
            "random MOBILE 10 9\n"
            "type mobile ${MOBILE}\n"
            "back\n"
            "expect-scene firstScene 5\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    // The script has eleven lines, but the comment is not counted, which leaves ten steps with
    // this one third.
    EXPECT_NE(r.out.find("[3/10] expect-scene CreateAccount 5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("all 10 steps passed"), std::string::npos);
    EXPECT_EQ(engine_->activeScene(), "firstScene");
}

// Each script fails in its own way: a missing object, a hidden one, a wait that runs out and a
// text that differs.
TEST_F(AutoplayTest, TheFirstFailingStepEndsTheRunWithItsReason) {
    struct Case {
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"tap NoSuchButton\ntap LoginButton\n", "NoSuchButton does not exist"},
        {"tap ClosePanel\n", "ClosePanel is hidden"},
        {"expect-scene LobiScene 0.2\n", "timed out waiting for scene LobiScene"},
        {"expect-text Title Welcome\n", "Title reads \"Kelvora\", not \"Welcome\""},
    };
    for (const Case& c : cases) {
        // Called again by hand so that each case starts on a new engine at the first screen, not
        // where the last script stopped.
        SetUp();
        const Outcome r = run(c.script);
        EXPECT_EQ(r.code, 1) << c.script;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(engine_->activeScene(), "firstScene") << c.script;
    }
}

// Code 2 marks a script that could not be run at all, apart from the 1 of a failed step: an
// unknown command, a missing argument, then a file that is not there.
TEST_F(AutoplayTest, ScriptsThatCannotBeReadAreRefused) {
    EXPECT_EQ(run("jump LoginButton\n").code, 2);
    EXPECT_EQ(run("tap\n").code, 2);
    // Bypasses the helper, which would write the path into a script file instead of using it as
    // one.
    EXPECT_EQ(runAutoplay(*engine_, "/nonexistent/script.txt"), 2);
}

// Quitting counts as success even with steps left: the last line must not appear in the output,
// and the code is still 0.
TEST_F(AutoplayTest, QuittingThroughTheAppsOwnDialogEndsTheRunWell) {
    const Outcome r = run("back\nwait-shown ClosePanel 2\ntap YesButton\nlog never reached\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("the app quit"), std::string::npos);
    EXPECT_EQ(r.out.find("never reached"), std::string::npos);
}

}  // namespace
