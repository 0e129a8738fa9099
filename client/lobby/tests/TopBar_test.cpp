/*
 * Loads the lobby scene against prepared USER_INFO replies and checks what its top bar shows:
 * name, coins, picture, the update and maintenance pop-ups and the support chat link. A Lobby
 * registers its reply first, then loads firstScene, stores the app version and token, and loads
 * LobiScene last, so the lobby starts with all of them in place. The tests using it wait with
 * loaded(n) before they look at the screen. A changed session is played by swapping the reply with
 * setReply and giving the app its focus back, which sends USER_INFO again.
 */
#include "lobby/TopBar.h"

#include <gtest/gtest.h>

#include "lobby/VersionNumber.h"
#include "testing/ScreenTestKit.h"

using nlohmann::json;
using screentest::World;

namespace {

// The lobby for a signed-in player; the session reply is shaped by the test.
struct Lobby {
    World w;
    explicit Lobby(const std::function<void(json&)>& change = {}, const std::string& app = "1.0") {
        setReply(change);
        w.h.load("firstScene");
        w.h.engine().device().setAppVersion(app);
        SecurePlayerPrefs::SetString("TOKEN", "tok-1");
        w.h.load("LobiScene");
    }
    void setReply(const std::function<void(json&)>& change) {
        // Each call starts from a complete reply, so changes do not add up: an empty function puts
        // the default values back.
        json r = fullUserInfoReply();
        if (change) change(r);
        w.on("USER_INFO", r.dump());
    }
    // The count n covers every USER_INFO since the World was made, so the reload after the first
    // one is loaded(2). The wait ends as soon as the request is seen; the settle after it leaves
    // time for the answer to reach the screen. On a timeout the result is false and the settle is
    // skipped.
    bool loaded(size_t n) {
        return w.waitFor([&] { return w.sent("USER_INFO").size() >= n; }) && (w.settle(80), true);
    }
};

TEST(VersionNumber, ComparesDotSeparatedPartsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        // The sign is 1 when a is the newer version. As text "1.9" would sort after "1.10", but as
        // numbers 9 is below 10, hence -1. A missing part counts as zero, so "1.2" equals "1.2.0",
        // and so does a part without digits, as in "1.x".
        int sign;
    } cases[] = {
        {"1.9", "1.10", -1}, {"1.10", "1.9", 1}, {"1.2.3", "1.2", 1}, {"1.2", "1.2.0", 0},
        {"2", "1.99", 1},    {"", "1.0", -1},    {"3.5", "3.5", 0},   {"1.2.3", "1.2.10", -1},
        {"v2.0", "1.9", 1},  {"1.x", "1.0", 0},
    };
    for (const auto& c : cases) {
        const int got = compareVersions(c.a, c.b);
        // Only the sign of the result is promised, so a result of 5 becomes 1 and one of -3
        // becomes -1 before the check.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(TopBar, DrawsNameCoinsAndPictureAndReloadsTheSessionWhenShown) {
    World w;
    w.h.load("firstScene");
    SecurePlayerPrefs::SetString("PLAYER_NAME", "asha kumari");
    SecurePlayerPrefs::SetString("PLAYER_COIN", "250");
    // The stored picture value is not a sprite path: AVTAR-7 has to be turned into Avtar/7.
    SecurePlayerPrefs::SetString("PLAYER_IMAGE", "AVTAR-7");
    w.h.load("LobiScene");
    EXPECT_EQ(w.h.text("Name"), "Asha kumari");
    EXPECT_EQ(w.h.text("Coin"), "Coins: 250");
    EXPECT_EQ(w.h.sprite("Pic"), "Avtar/7");
    ASSERT_TRUE(w.waitFor([&] { return w.sent("USER_INFO").size() == 1; }));
    EXPECT_FALSE(w.overlayUp());  // the balance refresh is silent
}

TEST(TopBar, TheBalanceCatchesUpWhenTheAppGetsTheFocusBack) {
    Lobby l([](json& r) { r["data"]["user"]["coin"] = "100"; });
    ASSERT_TRUE(l.loaded(1));
    EXPECT_EQ(l.w.h.text("Coin"), "Coins: 100");
    l.setReply([](json& r) { r["data"]["user"]["coin"] = "600"; });
    l.w.h.engine().setAppFocus(false);
    l.w.settle(50);
    // Losing the focus must not send anything, so the count stays at 1 until the focus returns.
    EXPECT_EQ(l.w.sent("USER_INFO").size(), 1u);
    l.w.h.engine().setAppFocus(true);
    ASSERT_TRUE(l.loaded(2));
    EXPECT_EQ(l.w.h.text("Coin"), "Coins: 600");
}

// Versions are compared part by part, and the maintenance check runs whatever the version.
TEST(TopBar, NewVersionAndMaintenanceFollowTheReloadedSession) {
    // The update pop-up needs a server version above the app's: 1.10 against 1.9 shows it, 1.9
    // against 1.10 does not, and an empty server version asks for no update.
    struct Case {
        const char* server;
        const char* app;
        bool running;
        bool update;
    } cases[] = {
        {"1.9", "1.10", true, false},     {"1.10", "1.9", true, true},
        {"1.2.3", "1.2.3", false, false}, {"1.2.4", "1.2.3", false, true},
        {"", "1.0", true, false},
    };
    for (const auto& c : cases) {
        // A new Lobby per case keeps panels and request counts of one case out of the next.
        Lobby l(
            [&](json& r) {
                r["data"]["game_constrains"]["app_version"] = c.server;
                r["data"]["game_constrains"]["game_running"] = c.running ? "1" : "0";
                r["data"]["game_constrains"]["stop_reason"] = "Back at six.";
            },
            c.app);
        ASSERT_TRUE(l.loaded(1));
        EXPECT_EQ(l.w.h.shown("newPopUP"), c.update) << c.server << " vs " << c.app;
        EXPECT_EQ(l.w.h.shown("maintenancePanel"), !c.running) << c.server;
        if (!c.running) EXPECT_EQ(l.w.h.text("MaintenanceText"), "Back at six.");
    }
}

TEST(TopBar, TheMaintenancePanelGoesWhenTheServiceIsBack) {
    Lobby l([](json& r) { r["data"]["game_constrains"]["game_running"] = "0"; });
    ASSERT_TRUE(l.loaded(1));
    EXPECT_TRUE(l.w.h.shown("maintenancePanel"));
    l.setReply({});
    l.w.h.engine().setAppFocus(true);
    ASSERT_TRUE(l.loaded(2));
    EXPECT_FALSE(l.w.h.shown("maintenancePanel"));
}

TEST(TopBar, SupportChatTakesOnlyADigitNumber) {
    // A leading plus is dropped, but a blank or any other sign refuses the whole number instead of
    // being cut out. Otherwise "91&text=pay" would add a parameter of its own to the link.
    struct Case {
        const char* number;
        const char* opened;  // nullptr: nothing opened, a message instead
    } cases[] = {
        {"919800000001", "https://api.whatsapp.com/send?phone=919800000001"},
        {"+919800000001", "https://api.whatsapp.com/send?phone=919800000001"},
        {"91 98000", nullptr},
        {"91&text=pay", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        Lobby l([&](json& r) { r["data"]["game_constrains"]["whatsapp"] = c.number; });
        ASSERT_TRUE(l.loaded(1));
        l.w.h.tap("WhatsappBtn");
        const auto& opened = l.w.h.engine().device().openedURLs();
        if (c.opened) {
            // The size is asserted first because the next check reads element 0.
            ASSERT_EQ(opened.size(), 1u) << c.number;
            EXPECT_EQ(opened[0], c.opened);
        } else {
            EXPECT_TRUE(opened.empty()) << c.number;
            EXPECT_EQ(l.w.toast(), "Support chat is not available right now.") << c.number;
        }
    }
}

}  // namespace
