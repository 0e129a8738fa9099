#include "roomlin.h"

#include "ApiSettings.h"
#include "ClientMessages.h"
#include "Engine.h"
#include "GameConstant.h"
#include "GameManager.h"
#include "GameObject.h"
#include "GameTags.h"
#include "Listen.h"
#include "MatchMessage.h"
#include "MatchTags.h"
#include "SecurePlayerPrefs.h"

roomlin::roomlin() {
    action("BoosterRequest", [this] { BoosterRequest(); });
    needs({"currentPlayer"});
}

void roomlin::Awake() {
    MatchLink::Awake();
    listen = dynamic_cast<Listen*>(receiver());
    currentPlayer = ref("currentPlayer");
}

void roomlin::BoosterRequest() {
    sendChat(ClientMessages::boosterRequest());
}

void roomlin::sendBoosterNumber(const std::string& buttonName) {
    MatchLink::sendBoosterNumber(buttonName);
    if (!currentPlayer) return;
    for (const auto& c : currentPlayer->controllers())
        if (c->call("StopAction")) break;
}

MatchLink::Settings roomlin::settings() const {
    return {GameConstant::GameType, GameConstant::UserLimit, GameConstant::entryFee,
            GameConstant::winingAmount};
}

const nlohmann::json& roomlin::serverEntry() const {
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

void roomlin::logChat(const std::string& sender, const std::string& text) {
    engine().log().write(sender + "  :  " + text);
}

void roomlin::boosterMessage(const MatchMessage& m) {
    if (!m.is(MatchTags::BOOSTER_WALLET) || m.textOr(MatchTags::PLAYER) != localPlayer()) return;
    auto value = m.integer(MatchTags::VALUE);
    if (!value) return;
    if (*value <= 0)
        show(BoosterPanel, false);
    else
        show(BoosterBtn, SecurePlayerPrefs::GetString(GameTags::OFFLINE).empty());
}
