/*
 * Checks how a user-info reply changes the stored preferences, the GameManager fields, the current
 * screen and the refresh-done event. Most tests hand a body straight to ServerRequest, as the
 * channel's callback would, while two go through RefreshGameServer and loopback HTTP. Each builds
 * a World first, because that opens the in-memory store, and then adds listeners before the reply
 * is delivered, since the event is raised during the call. The cases separate three results: a
 * stored refresh, a sign-out, and a failed refresh that leaves the session alone.
 */
#include "api/GameManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "api/tests/ApiTestWorld.h"
#include "testing/GameManagerFixture.h"

using apitest::RefreshListener;
using apitest::replyWith;
using apitest::World;
using nlohmann::json;

namespace {

using Event = std::pair<std::string, bool>;
// Success and a sign-out on an early screen share the same message, so a subscriber can tell them
// apart only by the flag. A failed refresh that keeps the session has an empty message.
const Event kSuccess{"Move To Lobby", true};
const Event kSignedOutHere{"Move To Lobby", false};
const Event kFailedRefresh{"", false};

// A signed-in device: a token, a password an earlier version stored, old labels and a switch.
void seedSession() {
    // Call this after a World exists, since its constructor opens the in-memory store and sets the
    // password for these preferences. The old label and number make it visible whether a later
    // reply overwrote a key or left it alone.
    SecurePlayerPrefs::SetString("TOKEN", "tok-1");
    SecurePlayerPrefs::SetString("PLAYER_PASSWORD", "old-pw");
    SecurePlayerPrefs::SetString("LUDO_TEXT", "old ludo label");
    SecurePlayerPrefs::SetString("WHATSAPP", "910000000009");
    SecurePlayerPrefs::SetInt("MUSIC_ON", 1);
}

// Both keys are tested so that clearing the token alone does not count as a sign-out. The seeded
// switch is 1, so it reads 0 only once it has been removed or reset.
bool signedOut() {
    return SecurePlayerPrefs::GetString("TOKEN").empty() &&
           SecurePlayerPrefs::GetInt("MUSIC_ON") == 0;
}

// Works on its own copy of the full reply, so an edit made for one case cannot leak into the next.
std::string withChange(const std::function<void(json&)>& change) {
    json reply = fullUserInfoReply();
    change(reply);
    return reply.dump();
}

}  // namespace

TEST(GameManager, FullReplyStoresEveryKeyAndSetsEveryField) {
    World w(replyWith("{}"));
    seedSession();
    RefreshListener heard;
    GameManager& gm = *w.session;
    // Passing the body directly skips HTTP, so the results can be checked on the next line without
    // running frames.
    gm.ServerRequest(true, fullUserInfoReply().dump());

    // Comparing the whole list also proves that the event was raised exactly once.
    EXPECT_EQ(heard.events, std::vector<Event>{kSuccess});
    EXPECT_TRUE(w.harness.log().contains("Move to Lobby"));
    const std::string uploads = ApiSettings::current().uploadsBaseUrl;
    // Values are read back as text, including counts and switches such as "1250" and "0". The
    // image is stored as a full address, the uploads base followed by the name from the record,
    // and the seeded TOKEN has to survive the refresh.
    const std::vector<std::pair<const char*, std::string>> stored = {
        {"PRIVACY_POLICY", "https://kelvora.example/pages/privacy"},
        {"HOW_TO_WIN", "https://kelvora.example/pages/how-to-win"},
        {"TERMS_N_CONDITION", "https://kelvora.example/pages/terms"},
        {"ABOUT_US", "https://kelvora.example/pages/about"},
        {"REFERRAL_COIN_FOR_OLD_PLAYER", "25"},
        {"APP_DOWNLOAD_URL", "https://kelvora.example/download"},
        {"WHATSAPP", "919800000001"},
        {"PLAYER_ID", "4107"},
        {"PLAYER_NAME", "asha"},
        {"PLAYER_IMAGE", uploads + "AVTAR-3"},
        {"PLAYER_EMAIL", "asha@example.in"},
        {"PLAYER_COIN", "1250"},
        {"PLAYER_FBID", ""},
        {"REFREL_CODE", "ASHA4107"},
        {"PLAYER_MOBILE", "9876543210"},
        {"LUDO_ONLINE1ON1", "One on One"},
        {"LUDO_ONLINE1ON4", "Four Players"},
        {"LUDO_FRIENDS", "Play with Friends"},
        {"LUDO_OFFLINE_TEXT", "Practice"},
        {"LUDO_GAME", "1"},
        {"LUDO_GOLD", "1"},
        {"LUDO_TEXT", "Tables of 50 and 100 coins"},
        {"LUDO_GOLD_TEXT", "Tables of 250 and 500 coins"},
        {"LUDO_PRIME_TEXT", "Tables of 1000 and 2000 coins"},
        {"LUDO_PRIME_GAME", "1"},
        {"SNAKE_ONLINE", "One on One"},
        {"SNAKE_FRIENDS", "Play with Friends"},
        {"SNAKE_OFFLINE_TEXT", "Practice"},
        {"SNAKE_TEXT", "Tables of 50 and 100 coins"},
        {"SNAKE_GOLD_TEXT", "Tables of 250 and 500 coins"},
        {"SNAKE_PRIME_TEXT", "Tables of 1000 and 2000 coins"},
        {"SNAKE_GAME", "1"},
        {"SNAKE_GOLD", "0"},
        {"SNAKE_PRIME_GAME", "1"},
        {"UPI_ID", "asha@upi"},
        {"AccountHolderNames", "Asha Kumari"},
        {"AccountNumber", "001122334455"},
        {"PaytmMobile", "9876543210"},
        {"IFSC", "SBIN0000123"},
        {"TOKEN", "tok-1"},
    };
    for (const auto& [key, value] : stored)
        EXPECT_EQ(SecurePlayerPrefs::GetString(key), value) << key;
    // The record's password is dropped, and the copy an earlier version stored is gone.
    EXPECT_FALSE(SecurePlayerPrefs::HasKey("PLAYER_PASSWORD"));

    EXPECT_EQ(gm.gameVersion, "3.5");
    EXPECT_TRUE(gm.GameRunning);
    EXPECT_EQ(gm.MaintainanceMsg, "Back soon after scheduled maintenance.");
    EXPECT_EQ(gm.AppUpdateMessage, "A new version with faster matches is ready.");
    EXPECT_EQ(gm.downloadLink, "https://kelvora.example/download/latest");
    EXPECT_EQ(gm.welcomeMessage,
              "Welcome to Kelvora! Play Ludo and Snakes & Ladders with real players.");
    EXPECT_FALSE(gm.FreeGame);
    EXPECT_TRUE(gm.Notice);
    // The prizes are kept as a JSON array of strings. An array holding the number 1000 instead of
    // "1000" would not compare equal.
    EXPECT_EQ(gm.LeaderBoardPrize, json::parse(R"(["1000","500","250","100","50"])"));
    EXPECT_EQ(gm.adImageURL, "https://kelvora.example/ads/diwali.png");
    EXPECT_EQ(gm.adURL, "https://kelvora.example/offers/diwali");
    EXPECT_EQ(gm.youtube, "https://video.example/watch?v=kelvora");
    EXPECT_EQ(gm.LudoTime, "Open every day from 9 am to 11 pm");
    EXPECT_EQ(gm.SnakeTime, "Open every day from 10 am to 10 pm");
    EXPECT_EQ(gm.SnakeComing, 1);
    EXPECT_EQ(gm.Snakemessage, "Snakes & Ladders opens at 10 am.");
    EXPECT_EQ(gm.OfferList.size(), 9u);
    EXPECT_EQ(gm.LudoServer["ipaddress"], "127.0.0.1");
    EXPECT_EQ(gm.SnakeServer["port"], 8492);
    EXPECT_EQ(gm.FCM_ID, "");
    EXPECT_EQ(gm.CurrentUser.ID, -1);  // the player's record lives in the store
}

// Each row: a change to the full reply (or a whole reply text), the screen shown, and what
// must follow.
TEST(GameManager, RepliesAndTheirOutcomes) {
    // The table shows that the result depends on both the reply and the screen. A refused reply on
    // firstScene or CreateAccount raises an event with a false flag and stays there, while on
    // LobiScene or GameScene it raises none and loads LoginScene. A body of null is the odd one
    // out: it parses, yet holds nothing, so it counts as a failed refresh and the player stays
    // signed in.
    struct Case {
        const char* what;
        // Holding a function rather than text delays building the body until its row runs.
        std::function<std::string()> reply;
        std::string scene;
        std::vector<Event> events;
        bool loggedOut;
        std::string logLine;
        std::string loadedScene;  // "" : the screen stays
    } cases[] = {
        {"missing Free signs out",
         [] { return withChange([](json& r) { r["data"]["game_constrains"].erase("Free"); }); },
         "firstScene",
         {kSignedOutHere},
         true,
         "Step 5",
         ""},
        {"Free that is not a number signs out",
         [] { return withChange([](json& r) { r["data"]["game_constrains"]["Free"] = "yes"; }); },
         "LoginScene",
         {kSignedOutHere},
         true,
         "Step 5",
         ""},
        {"LUDO_PRIME is kept as sent",
         [] { return withChange([](json& r) { r["data"]["LUDO_DATA"]["LUDO_PRIME"] = "on"; }); },
         "firstScene",
         {kSuccess},
         false,
         "Move to Lobby",
         ""},
        {"SNAKE_PRIME must be an integer",
         [] { return withChange([](json& r) { r["data"]["SNAKE_DATA"]["SNAKE_PRIME"] = "on"; }); },
         "firstScene",
         {kSignedOutHere},
         true,
         "Step 1",
         ""},
        {"LUDO must be an integer",
         [] { return withChange([](json& r) { r["data"]["LUDO_DATA"]["LUDO"] = 1.5; }); },
         "firstScene",
         {kSignedOutHere},
         true,
         "Step 1",
         ""},
        {"refused at position 0 reports a failed refresh once",
         [] { return withChange([](json& r) { r["status"] = "NOT_OK"; }); },
         "firstScene",
         {kSignedOutHere},
         true,
         "Step 4",
         ""},
        {"refused at position 2 reports a failed refresh once",
         [] { return withChange([](json& r) { r["status"] = "FAILED"; }); },
         "CreateAccount",
         {kSignedOutHere},
         true,
         "Step 4",
         ""},
        {"refused at position 3 goes to the login screen",
         [] { return withChange([](json& r) { r["status"] = "NOT_OK"; }); },
         "LobiScene",
         {},
         true,
         "Step 4",
         "LoginScene"},
        {"refused at position 4 goes to the login screen",
         [] { return withChange([](json& r) { r["status"] = "NOT_OK"; }); },
         "GameScene",
         {},
         true,
         "Step 4",
         "LoginScene"},
        {"reply without a user record signs out",
         [] { return withChange([](json& r) { r["data"].erase("user"); }); },
         "firstScene",
         {kSignedOutHere},
         true,
         "Step 2",
         ""},
        {"reply without data signs out",
         [] { return withChange([](json& r) { r.erase("data"); }); },
         "firstScene",
         {kSignedOutHere},
         true,
         "Step 5",
         ""},
        {"reply that is broken JSON signs out",
         [] { return std::string("{\"status\":\"OK\",\"data\":"); },
         "firstScene",
         {kSignedOutHere},
         true,
         "Step 6",
         ""},
        {"reply parsing to nothing is a failed refresh",
         [] { return std::string("null"); },
         "firstScene",
         {kFailedRefresh},
         false,
         "Refresh reply was empty",
         ""},
        {"empty ludotime gives empty text and succeeds",
         [] { return withChange([](json& r) { r["data"]["LUDO_DATA"]["ludotime"] = ""; }); },
         "firstScene",
         {kSuccess},
         false,
         "Move to Lobby",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new World per row starts on that row's screen with its own log, so a "Logout" line or
        // a loaded scene from an earlier row cannot satisfy this one.
        World w(replyWith("{}"), c.scene);
        seedSession();
        RefreshListener heard;
        w.session->ServerRequest(true, c.reply());
        // A scene change requested by the handler takes effect at the end of a frame, so without
        // this frame the LoginScene rows would still see the old screen.
        w.harness.frames(1);
        EXPECT_EQ(heard.events, c.events);
        // Compared in both directions: rows that should keep the session fail if the token or the
        // switch was cleared.
        EXPECT_EQ(signedOut(), c.loggedOut);
        EXPECT_TRUE(w.harness.log().contains(c.logLine));
        EXPECT_EQ(w.harness.scene(), c.loadedScene.empty() ? c.scene : c.loadedScene);
        if (c.loggedOut) {
            EXPECT_TRUE(w.harness.log().contains("Logout"));
            // One outcome per refresh: a refused reply stores nothing after the logout.
            EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_ID"), "");
            EXPECT_EQ(SecurePlayerPrefs::GetString("LUDO_GAME"), "");
            // This is the line logged on success, so its absence shows that the handler did not
            // carry on to the success path after signing out.
            EXPECT_FALSE(w.harness.log().contains("Move to Lobby"));
        }
    }
}

TEST(GameManager, LudoPrimeIsStoredAsSentAndSnakePrimeAsItsNumber) {
    World w(replyWith("{}"));
    // The two switches are treated differently. LUDO_PRIME is copied as text whatever it holds,
    // whereas SNAKE_PRIME is read as an integer first, so " 1" loses its space and is stored as
    // "1".
    w.session->ServerRequest(true, withChange([](json& r) {
                                 r["data"]["LUDO_DATA"]["LUDO_PRIME"] = "1";
                                 r["data"]["SNAKE_DATA"]["SNAKE_PRIME"] = " 1";
                             }));
    EXPECT_EQ(SecurePlayerPrefs::GetString("LUDO_PRIME_GAME"), "1");
    EXPECT_EQ(SecurePlayerPrefs::GetString("SNAKE_PRIME_GAME"), "1");
    // The second reply goes to the same session, so SNAKE_PRIME_GAME has to change from "1" to
    // "0". LUDO_PRIME arrives as a JSON number this time and still ends up as the text "1".
    w.session->ServerRequest(true, withChange([](json& r) {
                                 r["data"]["LUDO_DATA"]["LUDO_PRIME"] = 1;
                                 r["data"]["SNAKE_DATA"]["SNAKE_PRIME"] = "0";
                             }));
    EXPECT_EQ(SecurePlayerPrefs::GetString("LUDO_PRIME_GAME"), "1");
    EXPECT_EQ(SecurePlayerPrefs::GetString("SNAKE_PRIME_GAME"), "0");
}

TEST(GameManager, AbsentTextFieldsLeaveTheStoredValues) {
    World w(replyWith("{}"));
    seedSession();
    // The removed fields do not all behave alike: the label and the WhatsApp number keep their
    // seeded values, while the checks below expect empty text for the policy and the picture.
    w.session->ServerRequest(true, withChange([](json& r) {
                                 r["data"]["user"].erase("password");
                                 r["data"]["user"].erase("image");
                                 r["data"]["LUDO_DATA"].erase("LUDO_TEXT");
                                 r["data"]["game_constrains"].erase("whatsapp");
                                 r["data"]["game_constrains"].erase("privacy_policy");
                                 r["data"].erase("account");
                             }));
    // The seeded password must go even when the record carries none, so its removal cannot depend
    // on the field being present.
    EXPECT_FALSE(SecurePlayerPrefs::HasKey("PLAYER_PASSWORD"));
    EXPECT_EQ(SecurePlayerPrefs::GetString("LUDO_TEXT"), "old ludo label");
    EXPECT_EQ(SecurePlayerPrefs::GetString("WHATSAPP"), "910000000009");
    EXPECT_EQ(SecurePlayerPrefs::GetString("PRIVACY_POLICY"), "");  // stored as ""
    // Without an image name the uploads address must not be stored by itself, because it would
    // look like a picture address.
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_IMAGE"), "");    // default picture
}

// Payout details are the player's own: a reply without them must not leave an earlier
// player's details for the redeem form to pre-fill.
TEST(GameManager, AbsentPayoutDetailsAreWrittenEmpty) {
    World w(replyWith("{}"));
    seedSession();
    const char* keys[] = {"AccountHolderNames", "AccountNumber", "IFSC", "PaytmMobile", "UPI_ID"};
    // Each key starts with a leftover value, so an empty result can only come from the refresh
    // writing it.
    for (const char* key : keys) SecurePlayerPrefs::SetString(key, "earlier player");
    // The account block is present here but holds only a name, so the missing number has to be
    // blanked field by field.
    w.session->ServerRequest(true, withChange([](json& r) {
                                 r["data"]["account"] = json::object({{"name", "Asha K"}});
                             }));
    EXPECT_EQ(SecurePlayerPrefs::GetString("AccountHolderNames"), "Asha K");
    EXPECT_EQ(SecurePlayerPrefs::GetString("AccountNumber"), "");
    // Now the whole block is missing. AccountHolderNames goes from "Asha K" to empty, which shows
    // that details from the previous refresh are cleared as well.
    w.session->ServerRequest(true, withChange([](json& r) { r["data"].erase("account"); }));
    for (const char* key : keys) EXPECT_EQ(SecurePlayerPrefs::GetString(key), "") << key;
}

TEST(GameManager, FailingSubscriberIsLoggedAndTheSessionKept) {
    World w(replyWith("{}"));
    seedSession();
    // Subscription order matters: the throwing listener comes first, so the second one shows
    // whether delivery went on after the failure.
    RefreshListener broken;
    broken.onEvent = [] { throw std::runtime_error("drawing fault"); };
    RefreshListener after;
    w.session->ServerRequest(true, fullUserInfoReply().dump());
    // The listener records the event before it throws. A single entry therefore also shows that no
    // failure event followed the exception.
    EXPECT_EQ(broken.events, std::vector<Event>{kSuccess});
    EXPECT_TRUE(after.events.empty());  // the hub stops at the failing handler
    // An exception from a subscriber must not be handled like a bad reply, which would sign the
    // player out after valid data had been stored.
    EXPECT_FALSE(signedOut());
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_ID"), "4107");
    EXPECT_TRUE(w.harness.log().contains("drawing fault"));
    EXPECT_FALSE(w.harness.log().contains("Logout"));
}

TEST(GameManager, TransportFailureChangesNothing) {
    World w(replyWith("{}"));
    seedSession();
    w.session->welcomeMessage = "kept";
    RefreshListener heard;
    // With a false status the second argument is an error text rather than a reply body, so it
    // must not be parsed or lead to a sign-out.
    w.session->ServerRequest(false, "Connection refused");
    EXPECT_EQ(heard.events, std::vector<Event>{kFailedRefresh});
    EXPECT_TRUE(w.harness.log().contains("Step 7"));
    EXPECT_FALSE(signedOut());
    EXPECT_EQ(w.session->welcomeMessage, "kept");
}

TEST(GameManager, RefreshOverHttpAndTwoInFlightEachAnnounce) {
    const std::string body = fullUserInfoReply().dump();
    World w(replyWith(body));
    seedSession();
    RefreshListener heard;
    // The second refresh starts before any frame has run, so both are pending together. Merging
    // them or dropping one would leave a caller waiting for its event.
    w.session->RefreshGameServer();
    w.session->RefreshGameServer();
    // The wait gives up after 5000 ms by default, so a lost event shows up as a failed comparison
    // and not as an endless loop.
    w.runUntil([&] { return heard.events.size() == 2; });
    EXPECT_EQ(heard.events, (std::vector<Event>{kSuccess, kSuccess}));
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_COIN"), "1250");
}

TEST(GameManager, BodyThatIsNotJsonIsAFailedRefreshNotAHang) {
    // The status is 200 by default, so only the body is wrong. Truncated JSON given straight to
    // ServerRequest signs the player out, but an unparsable body arriving through the channel
    // counts as a failed refresh and keeps the session.
    World w(replyWith("<html>Bad gateway</html>"));
    seedSession();
    RefreshListener heard;
    w.api->AutoHideLoading = false;  // as start-up does
    w.session->RefreshGameServer();
    w.runUntil([&] { return !heard.events.empty(); });
    EXPECT_EQ(heard.events, std::vector<Event>{kFailedRefresh});
    EXPECT_FALSE(signedOut());
    // With automatic hiding switched off, something on the failure path has to take the overlay
    // down, or it would stay over the screen.
    EXPECT_FALSE(w.api->overlayShown());
}

TEST(GameManager, SecondInstanceRemovesItselfAndUserLogOutResets) {
    World w(replyWith("{}"));
    auto* later = &w.engine().createObject("GameManager")->addController<GameManager>();
    w.harness.frames(1);
    EXPECT_EQ(GameManager::getInstance(), w.session);
    // Only the address is compared. The later object may already be gone after the frame, so it
    // must not be dereferenced here.
    EXPECT_NE(GameManager::getInstance(), later);

    // Each field gets a value other than its reset value, so a field that LogOut forgets is
    // noticed.
    User u;
    u.ID = 12;
    u.Coin = 300;
    u.Name = "Asha";
    u.Mobile = "98";
    u.Password = "pw";
    u.Email = "a@b.in";
    u.RefralCode = "R";
    u.Avatar = "AVTAR-1";
    u.LogOut();
    EXPECT_EQ(u.ID, -1);
    EXPECT_EQ(u.Coin, 0);
    // The joined text is empty only if all six strings are empty.
    EXPECT_EQ(u.Name + u.Mobile + u.Password + u.Email + u.RefralCode + u.Avatar, "");
}
