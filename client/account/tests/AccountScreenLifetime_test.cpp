// The account screens end cleanly: replies that arrive after the player left are dropped,
// and no hub handler of a destroyed screen object is left behind.
#include <gtest/gtest.h>

#include "core/GameDelegate.h"
#include "testing/ScreenTestKit.h"

using screentest::reply;
using screentest::World;

namespace {

TEST(AccountScreenLifetime, RepliesArrivingAfterThePlayerLeftAreDropped) {
    struct Case {
        const char* scene;
        std::vector<std::pair<const char*, const char*>> typing;
        const char* button;
    };
    const Case cases[] = {
        {"LoginScene", {{"EmailID", "9876543210"}, {"password", "secret"}}, "LoginButton"},
        {"CreateAccount",
         {{"player_name", "Asha"},
          {"email", "asha@example.in"},
          {"mobile", "9876543210"},
          {"password", "secret1"},
          {"conform_password", "secret1"}},
         "CreateButton"},
    };
    for (const Case& c : cases) {
        World w;
        w.on("LOGIN", reply("OK", "", nlohmann::json::array({{{"token", "late"}}})));
        w.on("USER_EXIST", reply("NOT_OK"));
        w.h.load(c.scene);
        for (auto [field, text] : c.typing) w.h.type(field, text);
        w.h.tap(c.button);
        w.h.back();  // leaves at the end of this frame, before the reply can come
        ASSERT_TRUE(w.waitFor([&] { return w.h.scene() == "firstScene"; })) << c.scene;
        w.settle(150);
        EXPECT_EQ(w.requests.size(), 1u) << c.scene;  // nothing followed the late reply
        EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "") << c.scene;
        EXPECT_EQ(w.toast(), "") << c.scene;
        EXPECT_FALSE(w.overlayUp()) << c.scene;
        EXPECT_EQ(w.h.scene(), "firstScene") << c.scene;
    }
}

TEST(AccountScreenLifetime, LeavingAScreenLeavesNoHandlerOfItsObjects) {
    for (const char* scene : {"LoginScene", "CreateAccount"}) {
        World w;
        w.h.load(scene);
        w.h.object("OTPContainer").setActive(true);  // the panel listens while shown
        w.h.frames(1);
        ASSERT_EQ(GameDelegate::onOpenOTPContainer.handlerCount(), 1u) << scene;
        w.h.load("firstScene");
        EXPECT_EQ(GameDelegate::onOpenOTPContainer.handlerCount(), 0u) << scene;
        EXPECT_EQ(GameDelegate::onVarifyOTP.handlerCount(), 0u) << scene;
        EXPECT_EQ(GameDelegate::onSelectAvtar.handlerCount(), 0u) << scene;
        // Only the first screen's own handler is left.
        EXPECT_EQ(GameDelegate::onUserVerificationDone.handlerCount(), 1u) << scene;
        // Raising them now reaches nothing that is gone.
        GameDelegate::sendOTP("9876543210", "SIGN_UP", "", "", "");
        GameDelegate::doneOTP();
        GameDelegate::selectAvtarName("3");
        GameDelegate::refreshDone("", false);
    }
}

}  // namespace
