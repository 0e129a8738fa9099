/*
 * Moves the link forward on each result from the room client: a connect leads to the room search,
 * a created room to a join, a join to a subscription, and a subscription to the player's
 * announcement. Chat that the link accepts goes on to the event hub. Drops take a separate path:
 * onConnectDone only sets tempConnectionError, and the repeating recoveryCheck acts on it by
 * showing the panel, running the expiry timer and asking the client to recover. link_ is found in
 * Awake, and without it the room callbacks do nothing.
 */
#include "matchlink/MatchReceiver.h"

#include "core/GameDelegate.h"
#include "core/GameTags.h"
#include "core/SecurePlayerPrefs.h"
#include "matchlink/MatchLink.h"
#include "matchlink/MatchStatusText.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

using engine::RoomClient;
namespace RoomCode = engine::RoomCode;

namespace {
constexpr int kPrivate = 4;
}  // namespace

MatchReceiver::MatchReceiver() {
    needs({"GameID"});
}

MatchReceiver::~MatchReceiver() {
    stopListening();
}

// MatchLink::Connection registers this object with the client, which is reached globally and may
// outlive the screen. Without the removal it could call back into a destroyed receiver, so both
// OnDestroy and the destructor come here.
void MatchReceiver::stopListening() {
    if (RoomClient* client = RoomClient::getInstance()) client->removeListener(this);
}

void MatchReceiver::Awake() {
    // The link named in the screen design, else the one on this object.
    if (engine::GameObject* obj = ref("m_roomlink")) link_ = obj->controller<MatchLink>();
    if (!link_) link_ = gameObject().controller<MatchLink>();
    GameID = ref("GameID");
    tempConnectionError = false;
    // The first tick is due at once and the later ones follow every 8 seconds, also while no drop
    // is pending.
    recoveryTimer_ = invokeRepeating(0, kRecoveryInterval, [this] { recoveryCheck(); });
}

void MatchReceiver::OnDestroy() {
    stopListening();
}

void MatchReceiver::OnApplicationPause(bool paused) {
    RoomClient* client = RoomClient::getInstance();
    // Pause and resume are sent only on a live connection, so they do not get in the way while
    // connecting or recovering.
    if (!client || client->state() != RoomClient::State::Connected) return;
    paused ? client->sendPause() : client->sendResume();
}

void MatchReceiver::setGameId(const std::string& text) {
    if (GameID && GameID->text()) GameID->text()->value = text;
}

bool MatchReceiver::sessionExpiryPending() const {
    return expiryTimer_ != 0 && engine().scheduler().pending(expiryTimer_);
}

// --- connection ---

void MatchReceiver::onConnectDone(int code) {
    engine().log().write("Connection " + std::to_string(code));
    if (!link_) return;
    switch (code) {
        case RoomCode::Success:
            // Cleared before the room search: from here a bad request counts as a lost connection
            // instead of being retried, and resumeAfterRecovery may do its work.
            link_->newConnection = false;
            MatchStatusText::Message = "Waiting for opponent ";
            link_->findRoom();
            break;
        case RoomCode::Refused:
            GameDelegate::changeSocketConnection(false);
            MatchStatusText::Message = "Server not responding. try again";
            break;
        case RoomCode::BadRequest:
            MatchStatusText::Message = "Server not responding. try again";
            if (link_->newConnection)
                link_->retryAfterBadRequest();
            else
                GameDelegate::changeSocketConnection(false);
            break;
        case RoomCode::ConnectionError:
            MatchStatusText::Message = " Connection error ";
            GameDelegate::changeSocketConnection(false);
            break;
        case RoomCode::Recovered:
            MatchStatusText::Message1 = "";
            GameDelegate::changeSocketConnection(true);
            // The drop panel is not hidden here. The next tick of recoveryCheck sees the cleared
            // flag, hides it and cancels the expiry timer, up to 8 seconds later.
            tempConnectionError = false;
            link_->resumeAfterRecovery();
            break;
        case RoomCode::RecoverableDrop:
            GameDelegate::changeSocketConnection(false);
            tempConnectionError = true;
            break;
        default:
            break;
    }
}

void MatchReceiver::recoveryCheck() {
    if (!link_) return;
    if (tempConnectionError) {
        // The inactive panel marks the first tick of a drop, so the expiry timer starts once and
        // is not pushed back every 8 seconds. A drop just after a tick shows the panel about 8
        // seconds later and expires about 128 seconds after the drop.
        if (link_->ConnectionAbort && !link_->ConnectionAbort->activeSelf()) {
            link_->ConnectionAbort->setActive(true);
            if (link_->OpponentConnectionAbort) link_->OpponentConnectionAbort->setActive(false);
            if (expiryTimer_) cancelInvoke(expiryTimer_);
            expiryTimer_ = invoke(kSessionExpirySeconds, [this] {
                // Cleared first, so sessionExpiryPending is already false inside onSessionExpired
                // and later ticks do not cancel a timer that has fired.
                expiryTimer_ = 0;
                onSessionExpired();
            });
        }
        // Asked on every tick while the drop lasts, including ticks after the expiry.
        if (RoomClient* client = RoomClient::getInstance()) client->recoverConnection();
    } else {
        if (expiryTimer_) cancelInvoke(expiryTimer_);
        expiryTimer_ = 0;
        if (link_->ConnectionAbort) link_->ConnectionAbort->setActive(false);
    }
}

// --- rooms ---

void MatchReceiver::onCreateRoomDone(int code, const engine::RoomData& room) {
    if (!link_) return;
    link_->logRoomCreated(code);
    if (code != RoomCode::Success) return;
    // The new room is joined by its id, so found and created rooms both continue in
    // onJoinRoomDone.
    if (RoomClient* client = RoomClient::getInstance()) client->joinRoom(room.id);
}

void MatchReceiver::onJoinRoomDone(int code, const engine::RoomData& room) {
    if (!link_) return;
    if (code != RoomCode::Success) {
        // May lead to another create and join; the limit in MatchLink::createRoom ends that cycle.
        link_->createRoomAfterFailedJoin();
        return;
    }
    if (RoomClient* client = RoomClient::getInstance()) client->subscribeRoom(room.id);
    link_->logJoined();
    if (auto text = link_->gameIdOnJoin(room.id)) setGameId(*text);
}

void MatchReceiver::onSubscribeRoomDone(int code, const std::string& roomId) {
    if (!link_ || code != RoomCode::Success) return;
    // Noted before the announcement goes out, so if a drop loses it, resumeAfterRecovery sends
    // joinGame again instead of subscribing anew.
    link_->noteSubscribed();
    if (link_->gameIdOnSubscribe()) setGameId("Game ID : " + roomId);
    if (RoomClient::getInstance()) link_->joinGame();
    // Only the player who made the private table is shown the code to pass on, and that code is
    // the room id.
    if (link_->settings().gameType == kPrivate &&
        SecurePlayerPrefs::GetString(GameTags::PRIVATE_TABLE_TYPE) == GameTags::CREATE_TABLE)
        GameDelegate::showSendTableCode(roomId);
}

// --- chat and updates ---

void MatchReceiver::onChatReceived(const engine::RoomChat& chat) {
    if (!link_ || !RoomClient::getInstance()) return;
    if (!link_->acceptChat(chat.sender, chat.text)) return;
    // Noted before the hub handlers run, so a handler that throws cannot hide the fact that the
    // room server has answered.
    if (chat.sender == engine::kRoomServerSender) link_->noteServerMessage();
    link_->logChat(chat.sender, chat.text);
    try {
        GameDelegate::chatRecived(chat.sender, chat.text);
    } catch (...) {
        // A failing screen handler must not stop the room client's delivery.
    }
}

void MatchReceiver::onUpdatePeersReceived(const std::vector<std::uint8_t>& bytes) {
    if (link_) link_->onBytes(bytes);
}
