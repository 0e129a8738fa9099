/*
 * Fetches the signed-in player's record and the service configuration, and spreads the reply over
 * stored preferences and public fields. RefreshGameServer sends the stored token, and
 * ServerRequest checks the reply and passes its sections to the save methods in turn. The refresh
 * then ends in an announcement or in logOut, which wipes the preferences. The reply callback finds
 * its target through the instance that Awake registers, so Awake must have run before a reply can
 * be handled.
 */
#include "api/GameManager.h"

#include <limits>
#include <stdexcept>

#include "api/APIManager.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "api/ApiSettings.h"
#include "core/GameDelegate.h"
#include "core/GameTime.h"
#include "core/GameTimes.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

using nlohmann::json;

namespace {

// Set by Awake, not by the constructor, so getInstance returns null until the first Awake and
// again after that object is gone.
GameManager* g_instance = nullptr;

// Treats a JSON null like a missing key and a non-object as having no keys, so callers may index
// the object once this returns true.
bool present(const json& object, const char* key) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

// A field that must read as a whole 32-bit number; anything else ends the refresh.
std::int32_t integerField(const json& object, const char* key) {
    // jsonInteger yields a 64-bit value, so the range is checked before the cast: 2147483648
    // throws instead of wrapping to a negative number. A missing field throws too.
    const auto v = jsonInteger(object, key);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
        *v > std::numeric_limits<std::int32_t>::max()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
    }
    return static_cast<std::int32_t>(*v);
}

// Stores the field's text under the key; an absent field leaves the stored value.
void storeIfPresent(const char* pref, const json& object, const char* key) {
    if (present(object, key)) SecurePlayerPrefs::SetString(pref, jsonText(object, key));
}

}  // namespace

GameManager::GameManager() = default;

GameManager::~GameManager() {
    // A duplicate being destroyed must not clear the registration of the instance that won.
    if (g_instance == this) g_instance = nullptr;
}

GameManager* GameManager::getInstance() {
    return g_instance;
}

void GameManager::Awake() {
    // A later instance removes its whole game object and returns before live_ is set, so its
    // OnDestroy leaves g_instance alone.
    if (g_instance && g_instance != this) {
        gameObject().destroy();
        return;
    }
    g_instance = this;
    live_ = true;
    // Keeps the session state across scene changes.
    engine().dontDestroyOnLoad(&gameObject());
}

void GameManager::OnDestroy() {
    if (live_ && g_instance == this) g_instance = nullptr;
    live_ = false;
}

void GameManager::log(const std::string& line) {
    engine().log().write(line);
}

void GameManager::announce(const std::string& message, bool status) {
    try {
        GameDelegate::refreshDone(message, status);
    } catch (const std::exception& e) {
        log(std::string("Refresh-done handler failed: ") + e.what());
    } catch (...) {
        log("Refresh-done handler failed");
    }
}

void GameManager::RefreshGameServer() {
    APIManager* api = APIManager::getInstance();
    if (!api) {
        // Without the channel the refresh cannot run; report it like a transport failure.
        log("Step 7");
        announce("", false);
        return;
    }
    // The callback looks the instance up again instead of capturing this, because the object may
    // have been destroyed by the time the reply arrives; the reply is then dropped.
    api->startRequest(ApiRequests::userInfo(SecurePlayerPrefs::GetString("TOKEN")),
                      [](bool status, const std::string& reply) {
                          if (GameManager* gm = getInstance()) gm->ServerRequest(status, reply);
                      });
}

void GameManager::ServerRequest(bool status, const std::string& reply) {
    // A transport failure keeps the session and its preferences, unlike the reply errors below
    // that log the player out.
    if (!status) {
        log("Step 7");
        announce("", false);
        return;
    }
    json N;
    try {
        // An empty body makes parse throw just as malformed text does, so both end in logOut.
        N = json::parse(reply);
    } catch (const std::exception&) {
        log("Step 6");
        logOut();
        return;
    }
    if (N.is_null()) {
        // Nothing to act on: a failed refresh, so the waiting screen can move on.
        log("Refresh reply was empty");
        announce("", false);
        return;
    }
    // One branch is a temporary, so the conditional yields a copy of the section, and the const
    // reference keeps that copy alive until the method ends.
    const json& data = N.is_object() && N.contains("data") ? N["data"] : json();
    static const json none;
    // Both branches are const lvalues, so this returns a reference without copying. The static
    // null stands in for an absent section, and present must come first because a const json may
    // not be indexed with a missing key.
    auto part = [&data](const char* key) -> const json& {
        return present(data, key) ? data[key] : none;
    };
    try {
        if (jsonText(N, "status") != "OK") {
            log("Step 4");
            logOut();
            return;
        }
        // An absent section arrives here as null: its texts read as "", then the first required
        // integer throws and the player is logged out.
        saveGameConstraints(part("game_constrains"));
        if (!saveUser(part("user"))) {
            log("Step 2");
            logOut();
            return;
        }
    } catch (const std::exception&) {
        log("Step 5");
        logOut();
        return;
    }
    try {
        const json& info = part("game_info");
        // An absent list resets the field to null, so one from an earlier refresh does not linger.
        OfferList = present(info, "offers") ? info["offers"] : json();
        LudoServer = present(info, "ludo_server") ? info["ludo_server"] : json();
        SnakeServer = present(info, "snake_server") ? info["snake_server"] : json();
        saveLudoTime(part("LUDO_DATA"));
        SaveSnakeGameData(part("SNAKE_DATA"));
        SaveUserAccountData(part("account"));
    } catch (const std::exception&) {
        log("Step 1");
        logOut();
        return;
    }
    log("Move to Lobby");
    // Announced last, so listeners find the preferences and fields already updated.
    announce("Move To Lobby", true);
}

// Overwrites most texts even when they are absent, which stores "". "Free", "NoticeBoard" and
// "game_running" are required, and integerField throws without them, so a call that returns gives
// 0.
int GameManager::saveGameConstraints(const json& c) {
    SecurePlayerPrefs::SetString("PRIVACY_POLICY", jsonText(c, "privacy_policy"));
    SecurePlayerPrefs::SetString("HOW_TO_WIN", jsonText(c, "howtowin"));
    SecurePlayerPrefs::SetString("TERMS_N_CONDITION", jsonText(c, "termscondition"));
    SecurePlayerPrefs::SetString("ABOUT_US", jsonText(c, "about_us"));
    SecurePlayerPrefs::SetString("REFERRAL_COIN_FOR_OLD_PLAYER",
                                 jsonText(c, "referral_coin_old_user"));
    SecurePlayerPrefs::SetString("APP_DOWNLOAD_URL", jsonText(c, "app_url"));
    welcomeMessage = jsonText(c, "welcometext");
    // Only the value 1 switches the flag on, sent as 1 or "1"; 0 or 2 leaves it off.
    FreeGame = integerField(c, "Free") == 1;
    Notice = integerField(c, "NoticeBoard") == 1;
    LeaderBoardPrize = present(c, "leaderBoard") ? c["leaderBoard"] : json();
    adImageURL = jsonText(c, "ads_image");
    // Unlike its neighbours, this one keeps the stored value when the field is absent.
    storeIfPresent("WHATSAPP", c, "whatsapp");
    youtube = jsonText(c, "youtube_link");
    adURL = jsonText(c, "ads_url");
    gameVersion = jsonText(c, "app_version");
    GameRunning = integerField(c, "game_running") == 1;
    MaintainanceMsg = jsonText(c, "stop_reason");
    AppUpdateMessage = jsonText(c, "app_update_message");
    downloadLink = jsonText(c, "app_download_link");
    return 0;
}

// Reports failure by returning false, exceptions included, so the caller logs it as its own step.
bool GameManager::saveUser(const json& user) {
    try {
        // A reply without a user record is broken, not a player with empty details.
        if (!user.is_object()) return false;
        const std::string image = jsonText(user, "image");
        SecurePlayerPrefs::SetString("PLAYER_ID", jsonText(user, "id"));
        SecurePlayerPrefs::SetString("PLAYER_NAME", jsonText(user, "name"));
        // No picture stays "" so the default picture shows, not the uploads folder.
        SecurePlayerPrefs::SetString(
            "PLAYER_IMAGE", image.empty() ? "" : ApiSettings::current().uploadsBaseUrl + image);
        SecurePlayerPrefs::SetString("PLAYER_EMAIL", jsonText(user, "email"));
        SecurePlayerPrefs::SetString("PLAYER_COIN", jsonText(user, "coin"));
        // The password is never kept on the device: a "password" in the record is dropped,
        // and a copy an earlier version stored is removed.
        SecurePlayerPrefs::DeleteKey("PLAYER_PASSWORD");
        SecurePlayerPrefs::SetString("PLAYER_FBID", jsonText(user, "facebook_id"));
        SecurePlayerPrefs::SetString("REFREL_CODE", jsonText(user, "r_code"));
        SecurePlayerPrefs::SetString("PLAYER_MOBILE", jsonText(user, "mobile"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void GameManager::saveLudoTime(const json& l) {
    // Both required integers are read before anything is written, so a bad one throws with the
    // earlier Ludo values still in place.
    const std::int32_t ludo = integerField(l, "LUDO");
    const std::int32_t gold = integerField(l, "LUDO_GOLD");
    LudoTime = jsonText(l, "ludotime");
    SnakeTime = jsonText(l, "snaketime");
    storeIfPresent(GameTime::LUDO_ONLINE1ON1, l, "1on1");
    storeIfPresent(GameTime::LUDO_ONLINE1ON4, l, "1on4");
    storeIfPresent(GameTime::LUDO_FRIENDS, l, "friends");
    storeIfPresent(GameTime::LUDO_OFFLINE_TEXT, l, "offline");
    // Writes the parsed number back as plain digits, so a field sent as " 7 " is stored as "7".
    SecurePlayerPrefs::SetString(GameTime::LUDO_GAME, std::to_string(ludo));
    SecurePlayerPrefs::SetString(GameTime::LUDO_GOLD, std::to_string(gold));
    storeIfPresent(GameTime::LUDO_TEXT, l, "LUDO_TEXT");
    storeIfPresent(GameTime::LUDO_GOLD_TEXT, l, "LUDO_GOLD_TEXT");
    storeIfPresent(GameTime::LUDO_PRIME_TEXT, l, "LUDO_PRIME_TEXT");
    storeIfPresent(GameTime::LUDO_PRIME_GAME, l, "LUDO_PRIME");
}

void GameManager::SaveSnakeGameData(const json& s) {
    const std::int32_t snake = integerField(s, "SNAKE");
    const std::int32_t gold = integerField(s, "SNAKE_GOLD");
    // The prime value is required here, whereas saveLudoTime stores its counterpart as text and
    // only if present.
    const std::int32_t prime = integerField(s, "SNAKE_PRIME");
    // The last of the four required integers, so a throw here still leaves the earlier Snake
    // values untouched.
    SnakeComing = integerField(s, "Snake_Status");
    Snakemessage = jsonText(s, "Snake_Message");
    storeIfPresent(GameTimes::SNAKE_ONLINE, s, "1on1");
    storeIfPresent(GameTimes::SNAKE_FRIENDS, s, "friends");
    storeIfPresent(GameTimes::SNAKE_OFFLINE_TEXT, s, "offline");
    storeIfPresent(GameTimes::SNAKE_TEXT, s, "SNAKE_TEXT");
    storeIfPresent(GameTimes::SNAKE_GOLD_TEXT, s, "SNAKE_GOLD_TEXT");
    storeIfPresent(GameTimes::SNAKE_PRIME_TEXT, s, "SNAKE_PRIME_TEXT");
    SecurePlayerPrefs::SetString(GameTimes::SNAKE_GAME, std::to_string(snake));
    SecurePlayerPrefs::SetString(GameTimes::SNAKE_GOLD, std::to_string(gold));
    SecurePlayerPrefs::SetString(GameTimes::SNAKE_PRIME_GAME, std::to_string(prime));
}

void GameManager::SaveUserAccountData(const json& a) {
    // The payout details belong to the player of this reply: an absent field is written as
    // "", so nothing of an earlier player on the same phone is left pre-filled.
    SecurePlayerPrefs::SetString("UPI_ID", jsonText(a, "upi_id"));
    SecurePlayerPrefs::SetString("AccountHolderNames", jsonText(a, "name"));
    SecurePlayerPrefs::SetString("AccountNumber", jsonText(a, "number"));
    SecurePlayerPrefs::SetString("PaytmMobile", jsonText(a, "mobile"));
    SecurePlayerPrefs::SetString("IFSC", jsonText(a, "ifsc"));
}

void GameManager::logOut() {
    // Takes the stored token along with everything else, so this must precede the scene change or
    // announcement that lets other code read the preferences.
    SecurePlayerPrefs::DeleteAll();
    CurrentUser.LogOut();
    log("Logout");
    // Build index 2 still announces, while index 3 loads the login scene.
    if (engine().activeSceneBuildIndex() > 2) {
        engine().loadScene("LoginScene");
    } else {
        // A successful refresh sends the same text, so listeners have to go by the status flag.
        announce("Move To Lobby", false);
    }
}
