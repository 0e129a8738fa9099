// The personal profile (mobile change confirmed by a code, social-account disconnect) and the
// game profile card.
#include <gtest/gtest.h>

#include "account/GameProfile.h"
#include "account/PersonalProfile.h"
#include "testing/ScreenTestKit.h"

using nlohmann::json;
using screentest::fieldOf;
using screentest::reply;
using screentest::World;

namespace {

// The lobby after a session load, with the profile open.
void openProfile(World& w, const std::string& mobile = "9876543210", const std::string& fbId = "") {
    // The stock session reply is changed only in the number and the social id, so the other
    // details the tests expect, such as the user id 4107, come from it unchanged.
    json info = fullUserInfoReply();
    info["data"]["user"]["mobile"] = mobile;
    info["data"]["user"]["facebook_id"] = fbId;
    w.on("USER_INFO", info.dump());
    w.h.load("firstScene");
    // Stored before the lobby loads so that the session load and later requests carry it; tests
    // look for tok-1 in the OTP and LOGOUT forms.
    SecurePlayerPrefs::SetString("TOKEN", "tok-1");
    w.h.load("LobiScene");
    // An ASSERT in a helper returns from the helper only; the calling test still runs on.
    ASSERT_TRUE(w.waitFor([&] { return w.sent("USER_INFO").size() == 1; }));
    // Lets the reply be taken in before the profile is opened, since the request being sent does
    // not mean its data has arrived.
    w.settle(60);
    w.h.tap("Pic");
    ASSERT_TRUE(w.h.shown("profilePanel"));
}

TEST(PersonalProfile, ShowsTheStoredDetailsAndNAWithoutANumber) {
    World w;
    openProfile(w, "");
    EXPECT_EQ(w.h.text("playerEmail"), "asha@example.in");
    EXPECT_EQ(w.h.text("playerUserName"), "asha");
    EXPECT_EQ(w.h.text("playerRealName"), "asha");
    EXPECT_EQ(w.h.text("playerMobile"), "N/A");
    EXPECT_EQ(w.h.text("VerifiedMobile"), "N/A");
    EXPECT_EQ(w.h.text("ChangeMobileBtn"), "Add Number");
    EXPECT_FALSE(w.h.shown("EnterMobile"));
    EXPECT_FALSE(w.h.shown("DisconnectBtn"));  // not signed in through the social network
}

TEST(PersonalProfile, AnInvalidNumberShowsTheErrorBoxClosesTheFieldAndSendsNothing) {
    struct Case {
        const char* stored;
        const char* typed;
        const char* message;
        const char* button;  // after the second press
    };
    // The label after a rejected entry follows the stored number and not the typed one: nothing
    // stored gives Add Number, a stored number gives Change.
    const Case cases[] = {
        {"", "", "PLease Enter mobile number?", "Add Number"},
        {"", "987654321", "Please Enter 10 digit mobile number?", "Add Number"},
        {"9876543210", "98765432101", "Please Enter 10 digit mobile number?", "Change"},
    };
    for (const Case& c : cases) {
        World w;
        openProfile(w, c.stored);
        // Opening the profile has already sent USER_INFO, so the test compares counts instead of
        // expecting an empty list.
        const size_t before = w.requests.size();
        // One button does both steps: the first press opens the field and turns the label to Save,
        // the second submits what was typed.
        w.h.tap("ChangeMobileBtn");
        EXPECT_TRUE(w.h.shown("EnterMobile"));
        EXPECT_EQ(w.h.text("ChangeMobileBtn"), "Save");
        w.h.type("EnterMobile", c.typed);
        w.h.tap("ChangeMobileBtn");
        w.settle(30);
        EXPECT_TRUE(w.h.shown("ErrorMsgPanel")) << c.typed;
        EXPECT_EQ(w.h.text("MsgText"), c.message) << c.typed;
        EXPECT_FALSE(w.h.shown("EnterMobile")) << c.typed;
        EXPECT_EQ(w.h.text("ChangeMobileBtn"), c.button) << c.typed;
        EXPECT_EQ(w.requests.size(), before) << c.typed;
    }
}

TEST(PersonalProfile, ANewNumberIsSavedOnlyAfterTheCodeSentToItIsVerified) {
    World w;
    w.on("OTP", reply("OK", "", json::array({"rec-9"})));
    w.on("VERIFY_OTP", reply("OK"));
    w.on("UPDATE_ACCOUNT", reply("OK", "Your mobile number is saved."));
    openProfile(w);
    w.h.tap("ChangeMobileBtn");
    w.h.type("EnterMobile", "9123456780");
    w.h.tap("ChangeMobileBtn");
    ASSERT_TRUE(w.waitFor([&] { return w.sent("OTP").size() == 1; }));
    const auto otp = w.sent("OTP")[0];
    EXPECT_EQ(fieldOf(otp, "mobile"), "9123456780");
    EXPECT_EQ(fieldOf(otp, "type"), "CHANGE_MOBILE");
    EXPECT_EQ(fieldOf(otp, "token"), "tok-1");
    EXPECT_TRUE(w.h.shown("UserOPTPanel"));
    // Gives the code's reply time to bring its record, without which a verify would send nothing,
    // and shows that this reply alone does not save the number.
    w.settle(40);
    EXPECT_TRUE(w.sent("UPDATE_ACCOUNT").empty());
    EXPECT_EQ(w.h.text("playerMobile"), "9876543210");

    w.h.type("UserPanel", "654321");
    w.h.tap("VerifyButton");
    // The label changes once the save is accepted, so waiting for it means the UPDATE_ACCOUNT
    // request can be read below.
    ASSERT_TRUE(w.waitFor([&] { return w.h.text("playerMobile") == "9123456780"; }));
    const auto update = w.sent("UPDATE_ACCOUNT")[0];
    EXPECT_EQ(fieldOf(update, "user_id"), "4107");
    EXPECT_EQ(fieldOf(update, "mobile"), "9123456780");
    EXPECT_EQ(w.h.text("VerifiedMobile"), "9123456780");
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_MOBILE"), "9123456780");
    EXPECT_EQ(w.h.sprite("MobileStatus"), "images/varified");
    EXPECT_EQ(w.h.text("ChangeMobileBtn"), "Change");
    EXPECT_FALSE(w.h.shown("profileLoading"));
    EXPECT_FALSE(w.h.shown("OTPContainer"));
}

TEST(PersonalProfile, ARefusedChangeToastsTheMessageAndKeepsTheOldNumber) {
    struct Case {
        const char* what;
        std::string otp, update;
    };
    // An empty update marks the row refused at the code request: no save reply is registered and
    // no code is typed. The other row passes the code and is refused at UPDATE_ACCOUNT. Both use
    // the same message, so one set of checks serves them.
    const Case cases[] = {
        {"refused code", reply("EXIST", "This mobile number is already registered."), ""},
        {"refused save", reply("OK", "", json::array({"rec-9"})),
         reply("EXIST", "This mobile number is already registered.")},
    };
    for (const Case& c : cases) {
        World w;
        w.on("OTP", c.otp);
        w.on("VERIFY_OTP", reply("OK"));
        if (!c.update.empty()) w.on("UPDATE_ACCOUNT", c.update);
        openProfile(w);
        w.h.tap("ChangeMobileBtn");
        w.h.type("EnterMobile", "9123456780");
        w.h.tap("ChangeMobileBtn");
        ASSERT_TRUE(w.waitFor([&] { return w.sent("OTP").size() == 1; })) << c.what;
        w.settle(40);
        if (!c.update.empty()) {
            w.h.type("UserPanel", "654321");
            w.h.tap("VerifyButton");
        }
        ASSERT_TRUE(w.waitFor([&] { return !w.toast().empty(); })) << c.what;
        EXPECT_EQ(w.toast(), "This mobile number is already registered.") << c.what;
        EXPECT_EQ(w.h.text("playerMobile"), "9876543210") << c.what;
        EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_MOBILE"), "9876543210") << c.what;
        // Only the first row can expect no save request, since in the second one the save is what
        // gets refused.
        if (c.update.empty()) EXPECT_TRUE(w.sent("UPDATE_ACCOUNT").empty()) << c.what;
    }
}

TEST(PersonalProfile, TheSocialDisconnectSignsOutAsLogoutDoes) {
    World w;
    w.on("LOGOUT", reply("OK"));
    // A social id that is not empty is what makes the disconnect button show; the default of
    // openProfile hides it.
    openProfile(w, "9876543210", "fb-77");
    ASSERT_TRUE(w.h.shown("DisconnectBtn"));
    w.h.tap("DisconnectBtn");
    ASSERT_TRUE(w.waitFor([&] { return w.sent("LOGOUT").size() == 1; }));
    // The request still carries the token although the store is empty afterwards, so the form has
    // to be built before the keys are cleared.
    EXPECT_EQ(fieldOf(w.sent("LOGOUT")[0], "token"), "tok-1");
    // No token survives to sign the player straight back in at the next start.
    for (const char* key : {"TOKEN", "PLAYER_ID", "PLAYER_FBID", "PLAYER_NAME", "PLAYER_EMAIL"})
        EXPECT_EQ(SecurePlayerPrefs::GetString(key), "") << key;
    EXPECT_NE(w.h.scene(), "LobiScene");
}

TEST(GameProfile, StatisticsShowWinsOfGamesAndAWholeNumberWinRate) {
    struct Case {
        const char* record;
        const char* games;
        const char* rate;
    };
    // The rate works out as won * 100 / total in whole numbers: 2 of 3 gives 200 / 3 = 66. Counts
    // may come as numbers or as text, and no games or missing fields give 0% instead of a division
    // by zero.
    const Case cases[] = {
        {R"({"TOTAL_GAME": 4, "WON_GAME": 3})", "3 of 4", "75%"},
        {R"({"TOTAL_GAME": "3", "WON_GAME": "2"})", "2 of 3", "66%"},  // rounded down
        {R"({"TOTAL_GAME": 7, "WON_GAME": 7})", "7 of 7", "100%"},
        {R"({"TOTAL_GAME": 0, "WON_GAME": 0})", "0 of 0", "0%"},
        {R"({})", "0 of 0", "0%"},
    };
    // One World serves every row because showData is given the record directly and no GAME_PROFILE
    // reply is registered that could overwrite it.
    World w;
    openProfile(w);
    w.h.tap("StatsButton");
    ASSERT_TRUE(w.h.shown("GameProfilePanel"));
    auto& card = w.h.controller<GameProfile>("GameProfilePanel");
    for (const Case& c : cases) {
        card.showData(c.record);
        EXPECT_EQ(w.h.text("GameWin"), c.games) << c.record;
        EXPECT_EQ(w.h.text("WinRate"), c.rate) << c.record;
    }
    card.showData(R"({"NAME": "Ravi", "COIN": 90, "TWO_PLAYER_WON": "5", "FOUR_PLAYER_WON": 2})");
    EXPECT_EQ(w.h.text("playerName"), "Ravi");
    EXPECT_EQ(w.h.text("playerCoin"), "90");
    EXPECT_EQ(w.h.text("twoPlayerWin"), "5");
    EXPECT_EQ(w.h.text("FoourPlayerWin"), "2");
    card.showData("not json");
    EXPECT_EQ(w.h.text("playerName"), "Ravi");
}

TEST(GameProfile, OpenedFromTheProfileItShowsThePlayerThenTheServersRecord) {
    World w;
    // No GAME_PROFILE reply is registered yet, so the card can be looked at while it holds only
    // what the client already knows.
    openProfile(w);
    w.h.tap("StatsButton");
    EXPECT_EQ(w.h.text("playerName"), "asha");
    EXPECT_EQ(w.h.text("playerCoin"), "1250");
    EXPECT_EQ(w.h.sprite("playerImage"), "Avtar/3");
    EXPECT_EQ(w.h.text("WinRate"), "");  // nothing made up before the record arrives
    ASSERT_TRUE(w.waitFor([&] { return w.sent("GAME_PROFILE").size() == 1; }));
    EXPECT_EQ(fieldOf(w.sent("GAME_PROFILE")[0], "user_id"), "4107");
    w.h.tap("CloseStats");
    EXPECT_FALSE(w.h.shown("GameProfilePanel"));
    EXPECT_TRUE(w.h.shown("profilePanel"));

    // Opening the card again asks the server again, now with an answer: 5 of 8 is 62.5, shown as
    // 62%.
    w.on("GAME_PROFILE", reply("OK", "",
                               {{"NAME", "asha"},
                                {"COIN", "1250"},
                                {"TOTAL_GAME", "8"},
                                {"WON_GAME", "5"},
                                {"TWO_PLAYER_WON", "4"},
                                {"FOUR_PLAYER_WON", "1"}}));
    w.h.tap("StatsButton");
    ASSERT_TRUE(w.waitFor([&] { return w.h.text("WinRate") == "62%"; }));
    EXPECT_EQ(w.h.text("GameWin"), "5 of 8");
    EXPECT_EQ(w.h.text("twoPlayerWin"), "4");
    EXPECT_EQ(w.h.text("FoourPlayerWin"), "1");
    // The back key closes the profile with its card, and nothing is left over the lobby.
    w.h.back();
    w.h.frames(1);
    EXPECT_FALSE(w.h.shown("GameProfilePanel"));
    EXPECT_FALSE(w.h.shown("profilePanel"));
    // The same key press must not also bring up QuitApplication in the lobby.
    EXPECT_FALSE(w.h.shown("QuitApplication"));
}

}  // namespace
