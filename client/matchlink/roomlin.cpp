/*
 * Supplies what the shared match link needs for the Snakes & Ladders screen: settings, server
 * entry, domain and the text shown with a game id. It also reacts to booster messages and buttons,
 * and writes chat to the log with the players' words taken out. Session and API values are fetched
 * on each call rather than stored, and a missing one gives an empty value instead of an error.
 */
#include "matchlink/roomlin.h"

#include <nlohmann/json.hpp>

#include "api/ApiSettings.h"
#include "api/GameManager.h"
#include "core/GameConstant.h"
#include "core/GameTags.h"
#include "core/SecurePlayerPrefs.h"
#include "matchlink/ClientMessages.h"
#include "matchlink/Listen.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

roomlin::roomlin() {
    action("BoosterRequest", [this] { BoosterRequest(); });
    needs({"currentPlayer"});
}

void roomlin::Awake() {
    MatchLink::Awake();
    // Null when the receiver is not a Listen, so check it before use.
    listen = dynamic_cast<Listen*>(receiver());
    currentPlayer = ref("currentPlayer");
}

void roomlin::BoosterRequest() {
    sendChat(ClientMessages::boosterRequest());
}

void roomlin::sendBoosterNumber(const std::string& buttonName) {
    MatchLink::sendBoosterNumber(buttonName);
    // The booster value is sent even without a current player; only the dice stop is skipped.
    if (!currentPlayer) return;
    for (const auto& c : currentPlayer->controllers())
        if (c->call("StopAction")) break;
}

MatchLink::Settings roomlin::settings() const {
    return {GameConstant::GameType, GameConstant::UserLimit, GameConstant::entryFee,
            GameConstant::winingAmount};
}

const nlohmann::json& roomlin::serverEntry() const {
    // The result is a reference, so the empty fallback must outlive the call; a local json would
    // leave it dangling.
    static const nlohmann::json none;
    GameManager* session = GameManager::getInstance();
    return session ? session->SnakeServer : none;
}

std::string roomlin::domain() const {
    try {
        return ApiSettings::current().endpoint();
    } catch (const std::exception&) {
        return "";
    }
}

std::optional<std::string> roomlin::gameIdOnJoin(const std::string& roomId) const {
    if (settings().gameType == GameConstant::OneToOne) return "Game ID : " + roomId;
    return std::nullopt;
}

namespace {

// What the log may show of a chat text: a match message with its chat line masked, or the
// size of plain text. The players' own words never reach the log.
std::string loggable(const std::string& text) {
    // The last argument turns exceptions off: plain text comes back as a discarded value. JSON
    // that is not an object is logged as plain text too, so "42" becomes "(plain text, 2 bytes)".
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return "(plain text, " + std::to_string(text.size()) + " bytes)";
    const std::string chatField(MatchTags::CHAT_MSG);
    if (j.contains(chatField)) j[chatField] = "***";
    // Writes one line without indentation; the error handler replaces broken UTF-8, where the
    // default would throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void roomlin::logChat(const std::string& sender, const std::string& text) {
    engine().log().write(sender + "  :  " + loggable(text));
}

void roomlin::boosterMessage(const MatchMessage& m) {
    // Wallets of other players are ignored, as they must not change this player's buttons.
    if (!m.is(MatchTags::BOOSTER_WALLET) || m.textOr(MatchTags::PLAYER) != localPlayer()) return;
    auto value = m.integer(MatchTags::VALUE);
    if (!value) return;
    // At zero or below the panel is hidden and the button left as it is. With boosters in hand the
    // button shows only while the OFFLINE preference is empty.
    if (*value <= 0)
        show(BoosterPanel, false);
    else
        show(BoosterBtn, SecurePlayerPrefs::GetString(GameTags::OFFLINE).empty());
}
