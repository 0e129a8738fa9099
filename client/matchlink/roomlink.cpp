/*
 * Supplies the Ludo side of the shared match link: settings, server entry, domain, game id text
 * and log lines. Session and API values are looked up on each call, with an empty value when they
 * are not available. The turn start goes out as a chat message, and incoming dice rolls decide
 * whether the booster button shows.
 */
#include "matchlink/roomlink.h"

#include "api/ApiSettings.h"
#include "api/GameManager.h"
#include "core/GameConstantData.h"
#include "matchlink/ClientMessages.h"
#include "matchlink/Listener.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"

roomlink::roomlink() {
    action("recievedTurn", [this] { recievedTurn(); });
}

void roomlink::Awake() {
    MatchLink::Awake();
    // Null when the receiver is not a Listener.
    listen = dynamic_cast<Listener*>(receiver());
}

void roomlink::recievedTurn() {
    sendChat(ClientMessages::turnRequestDone());
}

MatchLink::Settings roomlink::settings() const {
    return {GameConstantData::GameType, GameConstantData::UserLimit, GameConstantData::entryFee,
            GameConstantData::winingAmount};
}

const nlohmann::json& roomlink::serverEntry() const {
    // Static because a reference to it is returned when there is no session.
    static const nlohmann::json none;
    GameManager* session = GameManager::getInstance();
    return session ? session->LudoServer : none;
}

std::string roomlink::domain() const {
    try {
        return ApiSettings::current().secondApiBaseUrl;
    } catch (const std::exception&) {
        return "";
    }
}

std::optional<std::string> roomlink::gameIdOnJoin(const std::string& roomId) const {
    int type = settings().gameType;
    // Practice gives a single space, which is a present text, unlike the nothing returned for
    // unlisted game types.
    if (type == GameConstantData::Practice) return std::string(" ");
    if (type == GameConstantData::OneToOne || type == GameConstantData::OneToFour ||
        type == GameConstantData::Private)
        return "Game ID : " + roomId;
    return std::nullopt;
}

void roomlink::logRoomCreated(int code) {
    engine().log().write("Room created " + std::to_string(code));
}

void roomlink::logJoined() {
    engine().log().write("Join Success fully");
}

// Each roll sets the button anew: it shows only when the roll is the local player's and its
// booster is above 0. A missing booster counts as 0, and another player's roll hides the button.
void roomlink::boosterMessage(const MatchMessage& m) {
    if (!m.is(MatchTags::DICE_ROLL)) return;
    if (m.textOr(MatchTags::PLAYER) == localPlayer())
        show(BoosterBtn, m.integer(MatchTags::BOOSTER).value_or(0) > 0);
    else
        show(BoosterBtn, false);
}
