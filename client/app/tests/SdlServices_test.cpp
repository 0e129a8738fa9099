// Sound and device services of the desktop backend.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/DebugLog.h"
#include "platform/Resources.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlDevice.h"

TEST(SdlAudio, PlaysClipsOnTheDummyDriverAndLogsMissingOnes) {
    // The last argument, 0, keeps a driver already chosen in the environment. It has to be set
    // before the audio opens, when SDL picks its driver.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Resources resources(engine::Resources::defaultRoot());
    engine::DebugLog log;
    engine::sdl::SdlAudio audio(resources, log);
    // On failure the last log line is shown as the reason.
    EXPECT_TRUE(audio.open()) << (log.lines().empty() ? "" : log.lines().back());
    audio.playSound("DiceSound");
    audio.playSound("CutGotiSound");  // cuts the first off on the one channel
    audio.playSound("NoSuchClip");
    // The list records what was asked for, so the missing clip is in it too; only the log tells
    // the difference.
    EXPECT_EQ(audio.played(),
              (std::vector<std::string>{"DiceSound", "CutGotiSound", "NoSuchClip"}));
    EXPECT_TRUE(log.contains("No sound NoSuchClip"));
    EXPECT_FALSE(log.contains("No sound DiceSound"));
}

TEST(SdlAudio, EveryMatchClipExists) {
    engine::Resources resources(engine::Resources::defaultRoot());
    // A missing clip is only logged during play, so a wrong name would otherwise go unnoticed.
    for (const char* clip : {"GotiSound", "DiceSound", "closeSound", "TurnSound", "ClockSound",
                             "ClappingSound", "CutGotiSound", "snakeSound", "ladderSound"})
        EXPECT_TRUE(resources.hasSound(clip)) << clip;
}

TEST(SdlDevice, PrintsAddressesAndSharesWithoutABrowser) {
    std::vector<std::string> said;
    // With false, the device hands its lines to the callback and starts no browser, so the test
    // can read them.
    engine::sdl::SdlDevice device(false, [&](const std::string& line) { said.push_back(line); });
    device.openURL("http://127.0.0.1:8480/app_payment.php?order_id=7");
    device.shareText("Join my table", "Code 123456");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "Open in browser: http://127.0.0.1:8480/app_payment.php?order_id=7");
    EXPECT_EQ(said[1], "Share: Join my table | Code 123456");
    // Requests are also kept in lists, apart from the printed lines.
    EXPECT_EQ(device.openedURLs().size(), 1u);
    EXPECT_EQ(device.shares().size(), 1u);
}

TEST(SdlDevice, OnlyWebAddressesGoToTheBrowser) {
    std::vector<std::string> said;
    // The browser is enabled here, so only the address check stands between these strings and
    // opening them. Each refusal must leave exactly one line.
    engine::sdl::SdlDevice device(true, [&](const std::string& line) { said.push_back(line); });
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share"}) {
        said.clear();
        device.openURL(url);
        ASSERT_EQ(said.size(), 1u) << url;
        EXPECT_EQ(said[0], std::string("Not a web address, not opened: ") + url);
    }
    EXPECT_TRUE(engine::sdl::isWebAddress("https://wa.me/910000000000"));
}
