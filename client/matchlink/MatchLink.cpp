/*
 * Takes a match screen into its room and carries the messages in both directions. Awake reads the
 * server entry and binds the panels, OnEnable schedules Connection, and from there the receiver in
 * listen_ steers: its callbacks call findRoom, createRoomAfterFailedJoin, joinGame and the retry
 * and recovery methods here. newConnection, subscribed_, serverHeard_ and the two counters record
 * how far that got, and Connection resets them. Messages built here go out through sendChat.
 * Incoming ones reach onRecivedMassage from the event hub, which switches the booster panels and
 * then passes the message to the game's own boosterMessage.
 */
#include "matchlink/MatchLink.h"

#include "core/GameDelegate.h"
#include "core/GameTags.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "matchlink/ClientMessages.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchReceiver.h"
#include "matchlink/MatchStatusText.h"
#include "matchlink/MatchTags.h"
#include "matchlink/PeerUpdate.h"
#include "matchlink/TrustedSender.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

using engine::RoomClient;
using engine::RoomProperties;

namespace {

// Values of Settings::gameType. The default there, 3, is practice, and MatchReceiver.cpp repeats
// the private value 4, so the two must change together.
constexpr int kOneToOne = 1;
constexpr int kOneToFour = 2;
constexpr int kPractice = 3;
constexpr int kPrivate = 4;

std::string pref(const char* key) {
    return SecurePlayerPrefs::GetString(key);
}

// Walks the tree depth first, handing over a child before its own children. The starting object
// itself is not visited.
void forEachDescendant(engine::GameObject& obj,
                       const std::function<void(engine::GameObject&)>& fn) {
    for (const auto& child : obj.children()) {
        fn(*child);
        forEachDescendant(*child, fn);
    }
}

}  // namespace

MatchLink::MatchLink() {
    action("Connection", [this] { Connection(); });
    action("Disconnect", [this] { Disconnect(); });
    action("joinGame", [this] { joinGame(); });
    action("sendBoosterRequest", [this] { sendBoosterRequest(); });
    action("leaveGame", [this] { leaveGame(); });
    needs({"ConnectionAbort", "OpponentConnectionAbort", "BoosterBtn", "BoosterPanel"});
}

MatchLink::~MatchLink() = default;

std::string MatchLink::localPlayer() {
    return pref(PreferenceKeys::PLAYER_ID);
}

// Accepts null, so a screen that lacks one of the panels needs no check at the call.
void MatchLink::show(engine::GameObject* panel, bool on) {
    if (panel) panel->setActive(on);
}

void MatchLink::Awake() {
    listen_ = gameObject().controller<MatchReceiver>();
    const nlohmann::json& entry = serverEntry();
    if (entry.is_object()) {
        if (auto it = entry.find("key"); it != entry.end())
            appKey = MatchMessage::textOf(*it).value_or("");
        if (auto it = entry.find("ipaddress"); it != entry.end())
            ipAddress = MatchMessage::textOf(*it).value_or("");
        // A missing or non-numeric port leaves 0, which Connection reports as a failure.
        if (auto it = entry.find("port"); it != entry.end())
            port = MatchMessage::integerOf(*it).value_or(0);
        // Compared as text, so both the number 1 and the string "1" turn it on, while a JSON true
        // reads as "true" and leaves it off.
        if (auto it = entry.find("tls"); it != entry.end())
            tls = MatchMessage::textOf(*it).value_or("") == "1";
    }
    // The panels must be bound before they are hidden and before bindBoosterButtons looks for
    // their buttons.
    ConnectionAbort = ref("ConnectionAbort");
    OpponentConnectionAbort = ref("OpponentConnectionAbort");
    BoosterPanel = ref("BoosterPanel");
    BoosterBtn = ref("BoosterBtn");
    show(OpponentConnectionAbort, false);
    show(ConnectionAbort, false);
    show(BoosterPanel, false);
    show(BoosterBtn, false);
    bindBoosterButtons();
}

void MatchLink::bindBoosterButtons() {
    if (BoosterBtn && BoosterBtn->button())
        BoosterBtn->button()->addListener([this] { sendBoosterRequest(); });
    if (!BoosterPanel) return;
    forEachDescendant(*BoosterPanel, [this](engine::GameObject& obj) {
        // The name is copied when the button is bound, so renaming the object later does not
        // change the value it sends.
        if (obj.button())
            obj.button()->addListener([this, name = obj.name()] { sendBoosterNumber(name); });
    });
}

// Each enabling schedules a fresh Connection with its counters reset. The hub subscriptions last
// until OnDisable, so a disabled link no longer reacts to match messages.
void MatchLink::OnEnable() {
    invoke(1.0, [this] { Connection(); });
    hubEvents_.add(GameDelegate::onSocketConnectionChange.subscribe(
        this, &MatchLink::onSocketConnectionChange));
    hubEvents_.add(GameDelegate::onRecivedMassage.subscribe(this, &MatchLink::onRecivedMassage));
}

void MatchLink::OnDisable() {
    hubEvents_.clear();
}

void MatchLink::OnDestroy() {
    hubEvents_.clear();
}

// --- connection ---

void MatchLink::Connection() {
    // All progress is reset before the early returns below, so a new attempt never inherits the
    // retries, room creations or subscription of the last one. The name is kept in userName_ for
    // retryAfterBadRequest.
    userName_ = localPlayer();
    newConnection = true;
    badRequestTries_ = 0;
    roomCreates_ = 0;
    subscribed_ = serverHeard_ = false;
    if (!listen_) return;
    if (!portUsable() || ipAddress.empty()) {
        // Nothing to connect to: report it as the connection error it is.
        listen_->onConnectDone(engine::RoomCode::ConnectionError);
        return;
    }
    RoomClient* client = RoomClient::initialize(appKey, ipAddress, port);
    // TLS, the recovery allowance and the listener are set before connect, so they already hold
    // when the first result comes back to listen_.
    client->requireTls(tls);
    client->setRecoveryAllowance(kRecoverySeconds);
    client->addListener(listen_);
    // The session token proves who we are; the room server checks it with the API server.
    client->connect(userName_, pref(PreferenceKeys::TOKEN));
}

// Waits twice as long each time: the counter goes 0, 1, 2, so the shift gives 1, 2 and 4 seconds.
// A fourth bad request finds the counter at 3 and is reported to the hub as a lost connection.
void MatchLink::retryAfterBadRequest() {
    if (badRequestTries_ >= kBadRequestRetries) {
        GameDelegate::changeSocketConnection(false);
        return;
    }
    double delay = double(1 << badRequestTries_);
    ++badRequestTries_;
    // The client is looked up when the timer fires, since it may be gone by then. The token is
    // also read again, so a value stored during the wait is used, while the name stays the one
    // Connection saved.
    invoke(delay, [this] {
        RoomClient* client = RoomClient::getInstance();
        if (!client) return;
        client->disconnect();
        client->connect(userName_, pref(PreferenceKeys::TOKEN));
    });
}

void MatchLink::Disconnect() {
    if (RoomClient* client = RoomClient::getInstance()) client->disconnect();
}

// --- rooms ---

RoomProperties MatchLink::roomProperties(const std::string& userLimitText) const {
    Settings s = settings();
    RoomProperties p;
    p.set("GameType", s.gameType)
        .set("GAME_ENTRY", s.entryFee)
        .set("GAME_PRICE", s.winingAmount)
        .set("UserLimit", userLimitText)
        .set("DOMAIN", domain());
    return p;
}

// Sets "UserLimit" a second time so that it goes out as a number. Practice rooms use this form;
// the other modes pass it as text, such as "2".
RoomProperties MatchLink::roomProperties(int userLimit) const {
    RoomProperties p = roomProperties(std::string());
    p.set("UserLimit", userLimit);
    return p;
}

void MatchLink::createRoom(const std::string& name, int maxUsers, const RoomProperties& p) {
    RoomClient* client = RoomClient::getInstance();
    if (!client) return;
    // The count rises before the test, so creates 1 to 3 go through and the fourth gives up with a
    // status text. Only Connection sets it back to 0.
    if (++roomCreates_ > kMaxRoomCreates) {
        MatchStatusText::Message = "Server not responding. try again";
        GameDelegate::changeSocketConnection(false);
        return;
    }
    client->createRoom(name, name == "Practice" ? "Ludo" : "ludo", maxUsers, p);
}

// One-to-one and one-to-four tables first look for a room with matching properties, and a failed
// join leads to createRoomAfterFailedJoin. Practice and newly made private tables have nothing to
// look for and create their room at once.
void MatchLink::findRoom() {
    RoomClient* client = RoomClient::getInstance();
    if (!client) return;
    Settings s = settings();
    const std::string tableType = pref(GameTags::PRIVATE_TABLE_TYPE);
    if (s.gameType == kPractice) {
        createRoom("Practice", 1, roomProperties(s.userLimit));
    } else if (s.gameType == kOneToOne) {
        client->joinRoomWithProperties(roomProperties("2"));
    } else if (s.gameType == kOneToFour) {
        client->joinRoomWithProperties(roomProperties("4"));
    } else if (s.gameType == kPrivate && tableType == GameTags::CREATE_TABLE) {
        createRoom("private", 2, roomProperties(std::to_string(s.userLimit)));
    }
    // A private table to join waits for the code the player types.
    if (joinsFriendRoomOnConnect() && tableType == GameTags::FB_FRIEND_ONLINE)
        client->joinRoom(pref(PreferenceKeys::ROOM_ID));
}

// Private tables match no branch, so a join with a wrong or outdated code does not open a new
// room.
void MatchLink::createRoomAfterFailedJoin() {
    Settings s = settings();
    if (s.gameType == kPractice)
        createRoom("Practice", 1, roomProperties(s.userLimit));
    else if (s.gameType == kOneToOne)
        createRoom("One2One", 2, roomProperties("2"));
    else if (s.gameType == kOneToFour)
        createRoom("One2Four", 4, roomProperties("4"));
}

void MatchLink::resumeAfterRecovery() {
    // Once the room server has answered, the match is under way and nothing was lost.
    if (newConnection || serverHeard_) return;
    RoomClient* client = RoomClient::getInstance();
    if (!client) return;
    // The furthest step is tested first. A confirmed subscription only needs the player announced
    // again, a known room id needs the subscription, and without either the room search starts
    // over.
    if (subscribed_)
        joinGame();  // the room server ignores a second one
    else if (!client->roomId().empty())
        client->subscribeRoom(client->roomId());
    else
        findRoom();
}

// The receiver asks this before it calls noteServerMessage, so a refused text can neither reach
// the screens nor mark the match as under way.
bool MatchLink::acceptChat(const std::string& sender, const std::string& text) const {
    return acceptMatchText(sender, text);
}

// --- messages out ---

void MatchLink::sendChat(const std::string& msg) {
    RoomClient* client = RoomClient::getInstance();
    if (!client || msg.empty()) return;
    try {
        client->sendChat(msg);
    } catch (...) {
    }
}

void MatchLink::joinGame() {
    sendChat(ClientMessages::gameRequest(pref(PreferenceKeys::PLAYER_COIN),
                                         pref(PreferenceKeys::PLAYER_NAME),
                                         pref(PreferenceKeys::PLAYER_IMAGE), localPlayer()));
}

void MatchLink::sendTapDone(int number) {
    sendChat(ClientMessages::diceRollDone(localPlayer(), number));
}

void MatchLink::userSelectGoti(int pos, int number) {
    sendChat(ClientMessages::selectGoti(pos, number, localPlayer()));
}

void MatchLink::sendBoosterRequest() {
    sendChat(ClientMessages::boosterRequest(localPlayer()));
}

// Uses the same message as sendTapDone but passes the value as text, so a button named "6" sends
// "6" without any conversion.
void MatchLink::sendBoosterNumber(const std::string& buttonName) {
    sendChat(ClientMessages::diceRollDone(localPlayer(), buttonName));
}

void MatchLink::SendUserChat(const std::string& /*name*/, const std::string& msg) {
    // Tested on the raw text, because sendChat sees only the finished message and could not tell
    // that the player typed nothing. SendEmoji does the same.
    if (msg.empty()) return;
    sendChat(ClientMessages::chattingStart(localPlayer(), msg));
}

void MatchLink::SendEmoji(const std::string& /*name*/, const std::string& number) {
    if (number.empty()) return;
    sendChat(ClientMessages::emoji(localPlayer(), number));
}

void MatchLink::leaveGame() {
    sendChat(ClientMessages::leaveGame());
}

// --- messages in ---

void MatchLink::onBytes(const std::vector<std::uint8_t>& bytes) {
    try {
        auto update = PeerUpdate::decode(bytes);
        // The player's own updates are skipped, so only other players' values are passed on. Data
        // that does not decode, or a handler that throws, ends here without effect.
        if (update && update->playerId != localPlayer())
            GameDelegate::playerData(update->playerId, update->values);
    } catch (...) {
    }
}

void MatchLink::onSocketConnectionChange(bool) {}

// Text that is not a JSON object is ignored. An exception from the handling below, including
// boosterMessage, stops at this method.
void MatchLink::onRecivedMassage(const std::string& /*sender*/, const std::string& msg) {
    auto m = MatchMessage::parse(msg);
    if (!m) return;
    try {
        const std::string local = localPlayer();
        if (m->is(MatchTags::ACTIVE_BOOSTER)) {
            // Only the player who activated the booster gets the value panel; for anyone else both
            // objects stay as they are.
            if (m->textOr(MatchTags::PLAYER) == local) {
                show(BoosterBtn, false);
                show(BoosterPanel, true);
            }
        } else if (m->is(MatchTags::DICE_ROLL_DONE_COMPLETE)) {
            show(BoosterBtn, false);
            show(BoosterPanel, false);
        } else if (m->is(MatchTags::TURN)) {
            show(BoosterPanel, false);
        }
        // Runs for every parsed message, whatever its tag, and after the shared switching, so the
        // game's own rules have the last word on both objects.
        boosterMessage(*m);
    } catch (...) {
    }
}
