// The command line of the desktop client.
#include "app/AppOptions.h"

#include <gtest/gtest.h>

// Mixes the two ways of giving a value, "--prefs path" and "--config=c.json", and repeats --set to
// show that overrides add up in order.
TEST(AppOptions, ReadsEveryOption) {
    auto o = parseAppOptions({"--prefs", "/tmp/p.json", "--config=c.json", "--set",
                              "api_base_url=http://127.0.0.1:8480/", "--set", "a=b=c", "--scene",
                              "LoginScene", "--screenshot", "out.png", "--frames", "30", "--wait",
                              "1.5", "--headless", "--autoplay", "play.txt"});
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.prefsPath, "/tmp/p.json");
    EXPECT_EQ(o.configFile, "c.json");
    ASSERT_EQ(o.overrides.size(), 2u);
    EXPECT_EQ(o.overrides[0].second, "http://127.0.0.1:8480/");
    EXPECT_EQ(o.overrides[1].first, "a");
    // Only the first equals sign splits the pair, so "a=b=c" gives key "a" and value "b=c".
    EXPECT_EQ(o.overrides[1].second, "b=c");
    EXPECT_EQ(o.scene, "LoginScene");
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.frames, 30);
    EXPECT_DOUBLE_EQ(o.wait, 1.5);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.autoplay, "play.txt");
}

// An empty command line is valid, and help and version stay off unless asked for.
TEST(AppOptions, DefaultsToTheStartScreen) {
    auto o = parseAppOptions({});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.scene, "firstScene");
    EXPECT_FALSE(o.help);
    EXPECT_TRUE(parseAppOptions({"--help"}).help);
    EXPECT_TRUE(parseAppOptions({"--version"}).version);
}

// Each case spoils one thing: a missing value, trailing letters as in "2s", a negative count, an
// empty key, a value on a plain switch, an unknown name or an empty scene.
TEST(AppOptions, RefusesBadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--frames"}, "needs a value"},
        {{"--frames", "ten"}, "bad value for --frames"},
        {{"--frames", "-1"}, "bad value for --frames"},
        {{"--wait", "2s"}, "bad value for --wait"},
        {{"--set", "novalue"}, "--set needs key=value"},
        {{"--set", "=x"}, "--set needs key=value"},
        {{"--headless=yes"}, "takes no value"},
        {{"--colour"}, "unknown option --colour"},
        {{"--scene", ""}, "--scene needs a scene name"},
    };
    for (auto& c : cases) {
        auto o = parseAppOptions(c.args);
        // The expected text is only a fragment, so the message around it may change without
        // breaking the test.
        EXPECT_NE(o.error.find(c.error), std::string::npos) << c.args[0] << ": " << o.error;
    }
}
