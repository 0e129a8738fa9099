/*
 * Fills the profile card in two passes: stored details at once, then the server's record when it
 * arrives. updatePopup starts both and numbers its request, and showData writes the record over
 * the first pass. If the request fails, the stored name and balance stay and the statistics remain
 * blank.
 */
#include "account/GameProfile.h"

#include <nlohmann/json.hpp>

#include "api/APIManager.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameProfileTags.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/PictureDownload.h"
#include "lobby/PlayerPicture.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

GameProfile::GameProfile() {
    action("updatePopup", [this] { updatePopup(); });
    action("CloseAction", [this] { CloseAction(); });
}

// Defined here rather than in the header, where PictureDownload is only declared: destroying the
// unique_ptr needs the complete type.
GameProfile::~GameProfile() = default;

void GameProfile::Awake() {
    needs({"playerName", "playerCoin", "GameWin", "WinRate", "twoPlayerWin", "FoourPlayerWin",
           "playerImage"});
    playerName = ref("playerName");
    playerCoin = ref("playerCoin");
    GameWin = ref("GameWin");
    WinRate = ref("WinRate");
    twoPlayerWin = ref("twoPlayerWin");
    FoourPlayerWin = ref("FoourPlayerWin");
    playerImage = ref("playerImage");
    downloads_ = std::make_unique<PictureDownload>(engine());
}

// Out-of-range counts are settled before the division, so the result stays within 0 to 100. For
// example, 2 wins of 3 give 200 / 3 = 66, while 7 of 5 give 100.
std::int64_t GameProfile::winRate(std::int64_t won, std::int64_t total) {
    if (total <= 0 || won <= 0) return 0;
    return won >= total ? 100 : won * 100 / total;
}

void GameProfile::updatePopup() {
    screen::setText(playerName, SecurePlayerPrefs::GetString("PLAYER_NAME"));
    screen::setText(playerCoin, SecurePlayerPrefs::GetString("PLAYER_COIN"));
    // downloads_ is created in Awake, so a call before that skips the picture.
    if (downloads_)
        showPlayerPicture(playerImage, SecurePlayerPrefs::GetString("PLAYER_IMAGE"), *downloads_);
    // The statistics are the server's: blank until its record arrives, never stale.
    for (engine::GameObject* label : {GameWin, WinRate, twoPlayerWin, FoourPlayerWin})
        screen::setText(label, "");
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    // If the card is refreshed twice, the requests get serials 1 and 2. A late reply to the first
    // compares 1 with the current 2 and is dropped, so it cannot overwrite newer data.
    const int serial = ++requestSerial_;
    api->ShowLoadingPage = false;
    api->startRequest(ApiRequests::gameProfile(SecurePlayerPrefs::GetString("PLAYER_ID")),
                      life_.reply([this, serial](bool status, const std::string& reply) {
                          if (serial != requestSerial_ || !status) return;
                          const auto parsed = ApiReply::parse(reply);
                          if (parsed && parsed->ok() && parsed->data.is_object())
                              showData(parsed->data.dump());
                      }));
}

void GameProfile::showData(const std::string& text) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests before a label is touched.
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return;
    screen::setText(playerName, jsonText(record, GameProfileTags::NAME));
    screen::setText(playerCoin, jsonText(record, GameProfileTags::COIN));
    // A missing count becomes 0, so a record without either shows "0 of 0" and "0%" instead of
    // failing.
    const std::int64_t total = jsonInteger(record, GameProfileTags::TOTAL_GAME).value_or(0);
    const std::int64_t won = jsonInteger(record, GameProfileTags::WON_GAME).value_or(0);
    screen::setText(GameWin, std::to_string(won) + " of " + std::to_string(total));
    screen::setText(WinRate, std::to_string(winRate(won, total)) + "%");
    screen::setText(twoPlayerWin, jsonText(record, GameProfileTags::TWO_PLAYER_WON));
    screen::setText(FoourPlayerWin, jsonText(record, GameProfileTags::FOUR_PLAYER_WON));
}

void GameProfile::CloseAction() {
    gameObject().setActive(false);
}
