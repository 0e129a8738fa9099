/*
 * Plays the sign-up screen through its buttons and fields against scripted server replies, then
 * checks toasts, visible panels, recorded requests and the scene reached. A test builds a fresh
 * World, scripts replies by request tag, loads the scene, fills the form and taps. Since replies
 * come later, waitFor polls for an expected state, while settle lets time pass to show that
 * nothing further happens. The tests cover field validation, the chain from the existence check to
 * the lobby, the points where that chain can stop, and the movement of the form during typing.
 */
#include "account/CreateAccount.h"

#include <gtest/gtest.h>

#include "core/GameDelegate.h"
#include "testing/ScreenTestKit.h"

using screentest::fieldOf;
using screentest::reply;
using screentest::World;

namespace {

// The defaults make up a form that passes validation, so a test changes just the field it is
// about. The referral code may stay empty.
struct Form {
    std::string name = "Asha", email = "asha@example.in", mobile = "9876543210",
                password = "secret1", confirm = "secret1", referral = "";
};

// Types the six fields by their scene names, empty values included.
void fill(World& w, const Form& f) {
    w.h.type("player_name", f.name);
    w.h.type("email", f.email);
    w.h.type("mobile", f.mobile);
    w.h.type("password", f.password);
    w.h.type("conform_password", f.confirm);
    w.h.type("refralCode", f.referral);
}

// The screen checks its fields in a fixed order and reports one problem at a time. The "all empty"
// case proves the order: several rules fail at once, yet the toast is the one about the name.
TEST(CreateAccount, ValidationShowsTheFirstFailingRuleAsAToast) {
    struct Case {
        const char* what;
        Form form;
        const char* message;
    };
    // Takes a passing form and applies one change, so the expected message can come only from the
    // rule under test.
    auto with = [](auto change) {
        Form f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"all empty", with([](Form& f) { f = Form{"", "", "", "", "", ""}; }), "Enter Player Name"},
        {"no e-mail", with([](Form& f) { f.email = ""; }), "Enter Email Id "},
        {"domain without dot", with([](Form& f) { f.email = "asha@example"; }),
         "Enter Valid email id "},
        {"no mobile", with([](Form& f) { f.mobile = ""; }), "Please enter your mobile number."},
        {"9 digits", with([](Form& f) { f.mobile = "987654321"; }),
         "Please enter 10 digit mobile number."},
        {"no password", with([](Form& f) { f.password = ""; }), "Enter password"},
        {"no confirmation", with([](Form& f) { f.confirm = ""; }), "Enter confirm password"},
        {"one character off", with([](Form& f) { f.confirm = "secret2"; }), "Password Not Match"},
    };
    for (const Case& c : cases) {
        // A new World for each case keeps an earlier toast or request from satisfying the checks.
        World w;
        w.h.load("CreateAccount");
        fill(w, c.form);
        w.h.tap("CreateButton");
        // Leaves time for a request that should not have been sent to be recorded before the list
        // is checked.
        w.settle(40);
        EXPECT_EQ(w.toast(), c.message) << c.what;
        EXPECT_TRUE(w.requests.empty()) << c.what;
        EXPECT_FALSE(w.h.shown("loading")) << c.what;
    }
}

TEST(CreateAccount, ARefusedCheckToastsTheMessageAndStaysEditable) {
    World w;
    // The status answers whether the user exists, so "OK" stops the sign-up here and "NOT_OK" lets
    // it go on in the tests below.
    w.on("USER_EXIST", reply("OK", "Mobile number already registered"));
    w.h.load("CreateAccount");
    fill(w, Form{});
    w.h.tap("CreateButton");
    // Checked straight after the tap, while the reply is still outstanding.
    EXPECT_TRUE(w.h.shown("loading"));
    ASSERT_TRUE(w.waitFor([&] { return !w.toast().empty(); }));
    EXPECT_EQ(w.toast(), "Mobile number already registered");
    EXPECT_FALSE(w.h.shown("loading"));
    EXPECT_FALSE(w.h.shown("OTPContainer"));
    EXPECT_EQ(w.h.inputText("player_name"), "Asha");
}

TEST(CreateAccount, TheAvatarChoiceIsShownAndSent) {
    struct Case {
        const char* tap;  // nullptr: chooser untouched
        const char* sprite;
        const char* image;
    };
    // An untouched chooser stands for avatar 0. Tapping "3" must show sprite "Avtar/3" and send
    // "AVTAR-3": the same number in two spellings, one for the picture and one for the server.
    for (const Case& c : {Case{nullptr, "Avtar/0", "AVTAR-0"}, Case{"3", "Avtar/3", "AVTAR-3"}}) {
        World w;
        w.h.load("CreateAccount");
        if (c.tap) {
            w.h.tap("AvatarFrame");
            EXPECT_TRUE(w.h.shown("AVATARPanel"));
            w.h.tap(c.tap);
            EXPECT_FALSE(w.h.shown("AVATARPanel"));
        }
        EXPECT_EQ(w.h.sprite("avatarImage"), c.sprite);
        fill(w, Form{});
        w.h.tap("CreateButton");
        // No reply is scripted for the check, because only the fields of the outgoing request
        // matter here.
        ASSERT_TRUE(w.waitFor([&] { return !w.sent("USER_EXIST").empty(); }));
        EXPECT_EQ(fieldOf(w.sent("USER_EXIST")[0], "image"), c.image);
    }
}

// The whole chain with one wrong code on the way.
TEST(CreateAccount, SignUpRunsTheCheckTheCodeTheLoginAndOpensTheLobby) {
    World w;
    w.on("USER_EXIST", reply("NOT_OK", "No such user"));
    w.on("OTP", reply("OK", "", nlohmann::json::array({"rec-41"})));
    // Answers by the code received: "123456" is verified and anything else fails, so one script
    // serves both the wrong and the right attempt.
    w.replies["VERIFY_OTP"] = [](const screentest::Fields& f) {
        return std::optional<std::string>(fieldOf(f, "otp") == "123456" ? reply("OK", "Verified")
                                                                        : reply("FAILED", "Wrong"));
    };
    w.on("LOGIN", reply("OK", "", nlohmann::json::array({{{"id", 9}, {"token", "tok-9"}}})));
    w.on("USER_INFO", screentest::userInfo());
    w.h.load("CreateAccount");
    Form f;
    f.referral = "RAVI22";
    fill(w, f);
    w.h.tap("CreateButton");
    // Both conditions are needed: the panel can be typed into only when shown, and the request is
    // examined below.
    ASSERT_TRUE(w.waitFor([&] { return !w.sent("OTP").empty() && w.h.shown("UserOPTPanel"); }));
    EXPECT_TRUE(w.h.shown("loading"));  // the spinner stays through the code entry

    const auto check = w.sent("USER_EXIST")[0];
    EXPECT_EQ(fieldOf(check, "name"), "Asha");
    EXPECT_EQ(fieldOf(check, "email"), "asha@example.in");
    EXPECT_EQ(fieldOf(check, "mobile"), "9876543210");
    EXPECT_EQ(fieldOf(check, "password"), "secret1");
    EXPECT_EQ(fieldOf(check, "parent_r_code"), "RAVI22");

    const auto otp = w.sent("OTP")[0];
    EXPECT_EQ(fieldOf(otp, "mobile"), "9876543210");
    EXPECT_EQ(fieldOf(otp, "type"), "SIGN_UP");
    EXPECT_EQ(fieldOf(otp, "description"), "Asha want to sign up");
    EXPECT_EQ(fieldOf(otp, "paytm"), "");
    // The ordered variant keeps the keys as they were sent. The plain json type would sort them,
    // putting "device" first, and the order check below would mean nothing.
    const auto record = nlohmann::ordered_json::parse(fieldOf(otp, "data"));
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "email", "mobile", "password",
                                              "parent_r_code", "image", "key", "gameVersion", "fcm",
                                              "device", "user_type"}));
    EXPECT_EQ(record["image"], "AVTAR-0");
    EXPECT_EQ(record["user_type"], "0");

    w.waitFor([&] { return w.sent("OTP").size() == 1 && w.requests.size() == 2; });
    w.settle(50);  // the "OTP" reply brings the record id
    w.h.type("UserPanel", "000000");
    w.h.tap("VerifyButton");
    ASSERT_TRUE(w.waitFor([&] { return w.toast() == "Invalid OTP! Please try again."; }));
    // A wrong code leaves the panel open, so the player can try again without a new request for a
    // code.
    EXPECT_TRUE(w.h.shown("UserOPTPanel"));
    // The id from the scripted "OTP" reply must come back with the code, which ties the attempt to
    // that request.
    EXPECT_EQ(fieldOf(w.sent("VERIFY_OTP")[0], "record"), "rec-41");

    w.h.type("UserPanel", "123456");
    w.h.tap("VerifyButton");
    ASSERT_TRUE(w.waitFor([&] { return w.h.scene() == "LobiScene"; }));
    // "VERIFY_OTP" stands twice, once for the wrong code and once for the right one; "OTP" stands
    // once, as no resend was needed.
    EXPECT_EQ(w.tags(), (std::vector<std::string>{"USER_EXIST", "OTP", "VERIFY_OTP", "VERIFY_OTP",
                                                  "LOGIN", "USER_INFO"}));
    // The sign-in sends the mobile number in the field named "email".
    EXPECT_EQ(fieldOf(w.sent("LOGIN")[0], "email"), "9876543210");
    EXPECT_EQ(fieldOf(w.sent("LOGIN")[0], "password"), "secret1");
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "tok-9");
}

// Every way the chain can stop after the check was sent: the spinner comes down, the player
// is told, the form stays editable, and nothing further is sent.
TEST(CreateAccount, AStoppedSignUpLowersTheSpinnerAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(World&)> script;
        const char* toast;
        std::vector<std::string> tags;  // every request, in order
    };
    // Used by the case that gets past the sign-in and stops at the session load.
    const std::string login = reply("OK", "", nlohmann::json::array({{{"token", "tok-9"}}}));
    // Scripts success up to and including the code, so the cases using it differ only in what
    // follows.
    auto throughTheCode = [](World& w) {
        w.on("USER_EXIST", reply("NOT_OK"));
        w.on("OTP", reply("OK", "", nlohmann::json::array({"rec-1"})));
        w.on("VERIFY_OTP", reply("OK"));
    };
    const Case cases[] = {
        {"the check fails in transport",
         [](World& w) { w.failing.insert("USER_EXIST"); },
         "Could not reach the server. Please try again.",
         {"USER_EXIST"}},
        {"the check's reply is not JSON",
         [](World& w) { w.on("USER_EXIST", "<html>busy</html>"); },
         "Could not reach the server. Please try again.",
         {"USER_EXIST"}},
        {"the sign-in is refused",
         [&](World& w) {
             throughTheCode(w);
             w.on("LOGIN", reply("INVALID", "Wrong mobile number or password."));
         },
         "Wrong mobile number or password.",
         {"USER_EXIST", "OTP", "VERIFY_OTP", "LOGIN"}},
        {"the session does not load",
         [&](World& w) {
             throughTheCode(w);
             w.on("LOGIN", login);
             // A request that fails in transport is still recorded, which is why "USER_INFO" ends
             // this case's expected list.
             w.failing.insert("USER_INFO");
         },
         "Could not load your account. Please try again.",
         {"USER_EXIST", "OTP", "VERIFY_OTP", "LOGIN", "USER_INFO"}},
    };
    for (const Case& c : cases) {
        World w;
        c.script(w);
        w.h.load("CreateAccount");
        fill(w, Form{});
        w.h.tap("CreateButton");
        // One expected request means the chain stops at the check and no code panel opens. Longer
        // lists need the code typed in before they reach their failure.
        if (c.tags.size() > 1) {
            ASSERT_TRUE(w.waitFor([&] {
                return w.h.shown("UserOPTPanel") && !w.sent("OTP").empty();
            })) << c.what;
            w.settle(50);  // the record id arrives
            w.h.type("UserPanel", "123456");
            w.h.tap("VerifyButton");
        }
        ASSERT_TRUE(w.waitFor([&] { return !w.toast().empty(); })) << c.what;
        // The toast may come before a stray request would, so some time passes before the full
        // list of tags is compared.
        w.settle(50);
        EXPECT_EQ(w.toast(), c.toast) << c.what;
        EXPECT_FALSE(w.h.shown("loading")) << c.what;
        EXPECT_FALSE(w.overlayUp()) << c.what;
        EXPECT_FALSE(w.h.shown("OTPContainer")) << c.what;
        // The player stays on the form with the typed values kept and can start again from there.
        EXPECT_EQ(w.h.scene(), "CreateAccount") << c.what;
        EXPECT_EQ(w.tags(), c.tags) << c.what;
        EXPECT_EQ(w.h.inputText("player_name"), "Asha") << c.what;
    }
}

TEST(CreateAccount, AVerifiedCodeWithoutNetworkSendsNoLoginAndLowersTheSpinner) {
    World w;
    w.on("USER_EXIST", reply("NOT_OK"));
    w.h.load("CreateAccount");
    fill(w, Form{});
    w.h.tap("CreateButton");
    ASSERT_TRUE(w.waitFor([&] { return w.h.shown("OTPContainer"); }));
    // The network goes only after the check was answered, so the failure falls on the sign-in step
    // and not on the first request.
    w.h.engine().device().setNetworkReachable(false);
    // Raised by hand in place of typing a code; no "OTP" reply is scripted, so the panel has no
    // record id to verify against.
    GameDelegate::doneOTP();
    w.h.frames(1);
    EXPECT_FALSE(w.h.shown("OTPContainer"));
    EXPECT_FALSE(w.h.shown("loading"));
    EXPECT_TRUE(w.sent("LOGIN").empty());
}

TEST(CreateAccount, ClosingTheCodePanelStopsTheSpinner) {
    World w;
    w.on("USER_EXIST", reply("NOT_OK"));
    w.h.load("CreateAccount");
    fill(w, Form{});
    w.h.tap("CreateButton");
    ASSERT_TRUE(w.waitFor([&] { return w.h.shown("UserOPTPanel"); }));
    EXPECT_TRUE(w.h.shown("loading"));
    // Closing the panel gives up the sign-up, so the spinner that stayed up during code entry has
    // to go as well.
    w.h.tap("CloseOTP");
    w.h.frames(1);
    EXPECT_FALSE(w.h.shown("OTPContainer"));
    EXPECT_FALSE(w.h.shown("loading"));
}

// Lifting lowers y: "password" must end at y0 - 150 and "refralCode" at y0 - 300, while
// "player_name" has a lift of 0 and stays at y0.
TEST(CreateAccount, TheFormMovesUpForTheLowerFieldsAndBackWhenTypingIsDone) {
    struct Case {
        const char* field;
        float lift;
    };
    for (const Case& c : {Case{"password", 150}, Case{"conform_password", 250},
                          Case{"refralCode", 300}, Case{"player_name", 0}}) {
        World w;
        w.h.load("CreateAccount");
        // Read before the first tap, so the distances are measured from the resting place and not
        // from a fixed coordinate.
        const float y0 = w.h.position("HoderPanel").y;
        w.h.tap(c.field);
        // Long enough for the movement to finish; an earlier reading would catch the form on its
        // way.
        w.h.seconds(0.6);
        EXPECT_FLOAT_EQ(w.h.position("HoderPanel").y, y0 - c.lift) << c.field;
        // Goes through the engine's text entry, which the tap opened for this field, instead of
        // setting the field directly.
        w.h.engine().textEntry().type("abc");
        w.h.frames(1);
        EXPECT_EQ(w.h.inputText(c.field), "abc");
        w.h.engine().textEntry().done();
        w.h.seconds(0.6);
        EXPECT_FLOAT_EQ(w.h.position("HoderPanel").y, y0) << c.field;
    }
}

// However fast the player is and whichever field comes next, the form ends at its place.
TEST(CreateAccount, TheFormReturnsToItsPlaceAfterQuickOrChainedTyping) {
    struct Case {
        const char* what;
        std::vector<const char*> taps;  // fields tapped one after another, 0.6 s apart
        double beforeDone;              // seconds between the last tap and done
        // A negative value skips the position check, for the case where the form is still moving.
        float liftedBeforeDone;
    };
    // Lifts count from the resting place and do not add up: password then confirm ends at 250, not
    // 400, and the opposite order comes back down to 150. The name field moves nothing itself, so
    // after the referral field the form stays at 300.
    const Case cases[] = {
        {"done before the lift ends", {"password"}, 0.05, -1},
        {"password then confirm", {"password", "conform_password"}, 0.6, 250},
        {"confirm then password", {"conform_password", "password"}, 0.6, 150},
        {"referral then name", {"refralCode", "player_name"}, 0.6, 300},
    };
    for (const Case& c : cases) {
        World w;
        w.h.load("CreateAccount");
        const float y0 = w.h.position("HoderPanel").y;
        for (size_t i = 0; i < c.taps.size(); ++i) {
            // The pause comes before the second and later taps only, so the wait after the last
            // one is beforeDone alone. With 0.05 the typing ends in mid-movement.
            if (i > 0) w.h.seconds(0.6);
            w.h.tap(c.taps[i]);
            w.h.frames(1);
        }
        w.h.seconds(c.beforeDone);
        if (c.liftedBeforeDone >= 0) {
            EXPECT_FLOAT_EQ(w.h.position("HoderPanel").y, y0 - c.liftedBeforeDone) << c.what;
        }
        w.h.engine().textEntry().done();
        // Time for the way back; the form must reach y0 exactly, even when the lift was cut short.
        w.h.seconds(0.6);
        EXPECT_FLOAT_EQ(w.h.position("HoderPanel").y, y0) << c.what;
    }
}

TEST(CreateAccount, BackAndTheTopButtonsLeave) {
    struct Case {
        const char* button;  // nullptr: the back key
        const char* scene;
    };
    for (const Case& c : {Case{nullptr, "firstScene"}, Case{"BackButton", "firstScene"},
                          Case{"LoginLink", "LoginScene"}}) {
        World w;
        w.h.load("CreateAccount");
        if (c.button)
            w.h.tap(c.button);
        else
            w.h.back();
        // The scene is compared after one more frame, which gives the requested change time to
        // take effect.
        w.h.frames(1);
        EXPECT_EQ(w.h.scene(), c.scene);
    }
}

}  // namespace
