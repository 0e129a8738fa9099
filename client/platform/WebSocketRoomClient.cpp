/*
 * Runs one room session over a WebSocket as a state machine whose results reach the listeners as
 * queued events. Calls such as connect, recoverConnection and disconnect set the state and open or
 * retire the socket; the server's text goes through onText to handle, which updates the state and
 * posts an event. Events wait in events_ until poll or pollFor has run the network loop and
 * checked the answer timeout, so the caller must keep polling to hear anything. A dropped session
 * keeps its id and room, so that it can be reclaimed within the allowance or ended quietly by a
 * farewell.
 */
#include "platform/WebSocketRoomClient.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/NetworkAddress.h"
#include "platform/Settings.h"

namespace engine {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// A missing field and a field of another type both read as "", so a caller cannot tell either from
// an empty string the server sent.
std::string textField(const json& m, const char* field) {
    auto it = m.find(field);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A number written with a fraction, such as 4.0, is not an integer to the JSON library and gives
// the fallback too.
int intField(const json& m, const char* field, int fallback) {
    auto it = m.find(field);
    return it != m.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// Takes what fits and skips the rest: a message without these fields, as a failed result may be,
// still gives a room with empty texts and maxUsers 0.
RoomData roomData(const json& m) {
    RoomData room;
    room.id = textField(m, "room");
    room.name = textField(m, "name");
    room.owner = textField(m, "owner");
    room.maxUsers = intField(m, "max_users", 0);
    // Properties hold integers and strings; booleans, fractions and nested values are left out
    // without failing the whole room.
    if (auto it = m.find("properties"); it != m.end() && it->is_object())
        for (const auto& [key, value] : it->items()) {
            if (value.is_number_integer())
                room.properties.set(key, value.get<long long>());
            else if (value.is_string())
                room.properties.set(key, value.get<std::string>());
        }
    if (auto it = m.find("members"); it != m.end() && it->is_array())
        for (const auto& member : *it)
            if (member.is_string()) room.members.push_back(member.get<std::string>());
    return room;
}

// configure stores whatever it is given, so connect checks the range: 0, the value before
// configure, and 65536 are both refused.
bool validPort(int port) {
    return port > 0 && port <= 65535;
}

}  // namespace

// The setting is read once, here; a later change of it has to come in through
// setTrustedCertificates and counts from the next socket opened.
WebSocketRoomClient::WebSocketRoomClient(WebSocketLimits limits)
    : limits_(limits),
      loop_(std::make_unique<WebSocketLoop>()),
      trustedCertificates_(Settings::global().get("room_trusted_certificates")) {}

// Plain text needs both a loopback host and no demand for TLS; either condition failing turns TLS
// on.
bool WebSocketRoomClient::usesTls(const std::string& host, bool required) {
    return required || !isLoopbackHost(host);
}

WebSocketRoomClient::~WebSocketRoomClient() {
    // Sockets go before the loop they run on.
    socket_.reset();
    retired_.clear();
}

// Touches no open socket. The values are read when the next one opens, so a recovery also dials
// the host and port stored by then.
void WebSocketRoomClient::configure(const std::string& appKey, const std::string& host, int port) {
    appKey_ = appKey;
    host_ = host;
    port_ = port;
}

// Null and repeated pointers are ignored, so an event reaches a listener once. The pointers are
// not owned: a listener must be removed before it is destroyed.
void WebSocketRoomClient::addListener(RoomListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

// Also works from inside a callback, because deliver walks a copy of the list and looks each
// listener up again before calling it.
void WebSocketRoomClient::removeListener(RoomListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// --- session ---

void WebSocketRoomClient::connect(const std::string& userName, const std::string& authText) {
    // Starts over from whatever state there was: the former socket and its session are given up
    // without an event of their own.
    retireSocket();
    farewell_ = false;
    session_.clear();
    room_.clear();
    user_ = userName;
    auth_ = authText;
    // An unusable address is reported through the queue like a failed connection, so the caller
    // gets the same callback at the next poll and never from inside connect.
    if (host_.empty() || !validPort(port_)) {
        state_ = State::Idle;
        post([](RoomListener& l) { l.onConnectDone(RoomCode::ConnectionError); });
        return;
    }
    state_ = State::Connecting;
    openSocket();
}

void WebSocketRoomClient::disconnect() {
    // Kept because state_ is overwritten below, while the later steps depend on where the
    // disconnect started.
    State was = state_;
    room_.clear();
    if (was == State::Connected) {
        session_.clear();
        state_ = State::Disconnecting;
        // When the request is out, the end is reported by disconnect_result or by the socket
        // closing. When it cannot go out, the session is ended locally just below.
        if (send({{"op", "disconnect"}}, Op::Disconnect)) return;
    }
    // An ending already under way finishes by itself, so a second call adds no event.
    if (was == State::Disconnecting) return;
    retireSocket();
    state_ = State::Idle;
    post([](RoomListener& l) { l.onDisconnectDone(RoomCode::Success); });
    const bool away = was == State::Dropped || was == State::Recovering;
    if (away && !session_.empty() && !recoveryExpired()) {
        // The dropped session still holds a seat (a recovery not yet answered leaves it so);
        // reclaim it only to end it, so the others need not wait out the allowance. Nothing
        // of it reaches the listeners any more.
        state_ = State::Disconnecting;
        farewell_ = true;
        // A copy, because session_ is cleared below while the farewell must still name the session
        // once its socket has opened.
        farewellSession_ = session_;
        openSocket();
    }
    session_.clear();
}

void WebSocketRoomClient::recoverConnection() {
    if (state_ != State::Dropped && state_ != State::Idle) return;  // nothing to recover
    // Idle, a missing session id and a spent allowance are all answered with NotFound without
    // asking the server, so the caller still gets a result event.
    if (state_ == State::Idle || session_.empty() || recoveryExpired()) {
        session_.clear();
        room_.clear();
        state_ = State::Idle;
        post([](RoomListener& l) { l.onConnectDone(RoomCode::NotFound); });
        return;
    }
    state_ = State::Recovering;
    openSocket();
}

bool WebSocketRoomClient::recoveryExpired() const {
    // The shorter allowance counts: with 60 seconds here and 20 on the server, the session expires
    // once more than 20 have passed. Failed recoveries leave droppedAt_ alone, so all tries share
    // the one allowance.
    int allowance = std::min(allowanceSeconds_, serverAllowance_);
    return std::chrono::steady_clock::now() - droppedAt_ > std::chrono::seconds(allowance);
}

// The state, and farewell_ where it applies, must be set before this call, because onOpened picks
// the first request from them.
void WebSocketRoomClient::openSocket() {
    retireSocket();
    WebSocketConnection::Handlers h;
    h.opened = [this] { onOpened(); };
    h.text = [this](std::string text) { onText(text); };
    // Binary frames skip the JSON path: their bytes are handed to the listeners as they came.
    h.binary = [this](std::vector<std::uint8_t> bytes) {
        post([bytes = std::move(bytes)](RoomListener& l) { l.onUpdatePeersReceived(bytes); });
    };
    h.closed = [this](const std::string&) { onClosed(); };
    socket_ = std::make_unique<WebSocketConnection>(*loop_, std::move(h), limits_);
    // The clock starts before dialling, so the answer timeout covers setting up the connection as
    // well as the wait for the reply.
    attemptStarted_ = std::chrono::steady_clock::now();
    socket_->open(host_, port_, "/",
                  WebSocketSecurity{usesTls(host_, tlsRequired_), trustedCertificates_});
}

void WebSocketRoomClient::retireSocket() {
    // Requests still waiting for a result are forgotten without an event each.
    pending_.clear();
    // Destroyed at the next poll, never from inside one of its own callbacks.
    if (socket_) retired_.push_back(std::move(socket_));
}

void WebSocketRoomClient::onOpened() {
    // Secrets (the token, the recovery secret) go in clear to this machine only.
    if (!socket_->isSecure() && !isLoopbackHost(host_)) {
        socket_->close();
        return;  // reported as the connection failing, by onClosed
    }
    // During a farewell the state is Disconnecting, so the flag has to select the recover request,
    // with the saved id.
    if (farewell_)
        send({{"op", "recover"}, {"session", farewellSession_}}, Op::Recover);
    else if (state_ == State::Recovering)
        send({{"op", "recover"}, {"session", session_}}, Op::Recover);
    else if (state_ == State::Connecting)
        send({{"op", "connect"}, {"app_key", appKey_}, {"user", user_}, {"auth", auth_}},
             Op::Connect);
}

// Turns the loss of the socket into the event that fits the state. The timeout and the simulated
// loss come through here too, having retired the socket already, which makes the next line
// harmless for them.
void WebSocketRoomClient::onClosed() {
    retireSocket();
    switch (state_) {
        case State::Connecting:
            state_ = State::Idle;
            post([](RoomListener& l) { l.onConnectDone(RoomCode::ConnectionError); });
            break;
        case State::Recovering:
            // The server is still out of reach; the session may come back on a later try.
            state_ = State::Dropped;
            post([](RoomListener& l) { l.onConnectDone(RoomCode::RecoverableDrop); });
            break;
        case State::Connected:
            // A drop is recoverable only if both sides grant some time and the server gave a
            // session id. room_ is then kept for the recovery; otherwise the loss is final and the
            // room is cleared.
            if (allowanceSeconds_ > 0 && serverAllowance_ > 0 && !session_.empty()) {
                state_ = State::Dropped;
                droppedAt_ = std::chrono::steady_clock::now();
                post([](RoomListener& l) { l.onConnectDone(RoomCode::RecoverableDrop); });
            } else {
                state_ = State::Idle;
                room_.clear();
                post([](RoomListener& l) { l.onConnectDone(RoomCode::ConnectionError); });
            }
            break;
        case State::Disconnecting:
            state_ = State::Idle;
            // A farewell ends silently, since disconnect reported Success before starting it.
            if (!farewell_) post([](RoomListener& l) { l.onDisconnectDone(RoomCode::Success); });
            farewell_ = false;
            break;
        case State::Dropped:
        case State::Idle:
            break;
    }
}

void WebSocketRoomClient::simulateNetworkLoss() {
    if (!socket_) return;
    retireSocket();
    onClosed();
}

// --- incoming ---

void WebSocketRoomClient::onText(const std::string& text) {
    // With exceptions off, malformed text parses to a discarded value, which is no object and so
    // is ignored along with arrays and bare values.
    json m = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!m.is_object()) return;
    try {
        handle(m);
    } catch (const std::exception&) {
        // A mistyped field from the server ends the handling of that one message.
    }
}

void WebSocketRoomClient::handle(const json& m) {
    const std::string op = textField(m, "op");
    const int seq = intField(m, "seq", 0);
    // A message without a code counts as BadRequest, so an incomplete result is not taken for a
    // success.
    const int code = intField(m, "code", RoomCode::BadRequest);
    // This comes before everything else so that no text message of a session being ended reaches
    // the listeners.
    if (farewell_) return handleFarewell(op, code);
    // An error still needs to know which request it answers.
    if (op == "error") return handleError(code, seq, textField(m, "reason"));
    // Sequence numbers start at 1, so 0 stands for a message that answers no request.
    if (seq) pending_.erase(seq);

    if (op == "connect_result") return handleConnectResult(code, m);
    if (op == "room_created") {
        post([code, room = roomData(m)](RoomListener& l) { l.onCreateRoomDone(code, room); });
    } else if (op == "room_joined") {
        RoomData room = roomData(m);
        // A failed join leaves the current room as it was.
        if (code == RoomCode::Success) room_ = room.id;
        post([code, room](RoomListener& l) { l.onJoinRoomDone(code, room); });
    } else if (op == "room_subscribed") {
        post([code, id = textField(m, "room")](RoomListener& l) {
            l.onSubscribeRoomDone(code, id);
        });
    } else if (op == "room_left") {
        if (code == RoomCode::Success) room_.clear();
        post([code, id = textField(m, "room")](RoomListener& l) { l.onLeaveRoomDone(code, id); });
    } else if (op == "chat") {
        post([chat = RoomChat{textField(m, "room"), textField(m, "sender"), textField(m, "text")}](
                 RoomListener& l) { l.onChatReceived(chat); });
    } else if (op == "user_paused" || op == "user_resumed") {
        bool paused = op == "user_paused";
        post([paused, room = textField(m, "room"), user = textField(m, "user"),
              reason = textField(m, "reason")](RoomListener& l) {
            paused ? l.onUserPaused(room, user, reason) : l.onUserResumed(room, user, reason);
        });
    } else if (op == "member_joined" || op == "member_left") {
        bool joined = op == "member_joined";
        post([joined, room = textField(m, "room"), user = textField(m, "user")](RoomListener& l) {
            joined ? l.onUserJoinedRoom(room, user) : l.onUserLeftRoom(room, user);
        });
    } else if (op == "room_closed") {
        room_.clear();
        post([room = textField(m, "room")](RoomListener& l) { l.onRoomClosed(room); });
    } else if (op == "disconnect_result") {
        retireSocket();
        // Once the state is Idle, onClosed ignores a close that follows, so the disconnect is
        // reported once.
        state_ = State::Idle;
        post([](RoomListener& l) { l.onDisconnectDone(RoomCode::Success); });
    } else if (op == "session_replaced") {
        // Someone signed in as this user elsewhere; this session is over for good.
        retireSocket();
        // Without the id, recoverConnection answers NotFound and disconnect has nothing to say
        // farewell to.
        session_.clear();
        room_.clear();
        state_ = State::Idle;
        post([](RoomListener& l) { l.onDisconnectDone(RoomCode::Refused); });
    }
}

// A farewell takes two answers: Recovered makes it send the disconnect, and disconnect_result then
// ends it. An error, any other connect result or a failed send ends it early.
void WebSocketRoomClient::handleFarewell(const std::string& op, int code) {
    if (op == "connect_result" && code == RoomCode::Recovered) {
        if (send({{"op", "disconnect"}}, Op::Disconnect)) return;
    } else if (op != "disconnect_result" && op != "error" && op != "connect_result") {
        return;  // what was kept for the session while it was away
    }
    retireSocket();
    state_ = State::Idle;
    farewell_ = false;
}

// Serves connect and recover alike; the state tells which one was answered. handleError calls it
// too, with an empty object in place of the message.
void WebSocketRoomClient::handleConnectResult(int code, const json& m) {
    if (state_ == State::Connecting) {
        if (code == RoomCode::Success) {
            state_ = State::Connected;
            session_ = textField(m, "session");
            serverAllowance_ = intField(m, "allowance", 0);
            // The server may settle on another name than the one asked for; an empty one keeps the
            // requested name.
            if (auto user = textField(m, "user"); !user.empty()) user_ = user;
        } else {
            retireSocket();
            state_ = State::Idle;
        }
    } else if (state_ == State::Recovering) {
        if (code == RoomCode::Recovered) {
            state_ = State::Connected;
            room_ = textField(m, "room");
            // An answer without an allowance keeps the one learned at connect.
            serverAllowance_ = intField(m, "allowance", serverAllowance_);
        } else if (code == RoomCode::NotFound) {
            // NotFound means the session is gone for good, so nothing of it is kept. Other
            // failures go back to Dropped with the id intact, and recovery may be tried again.
            retireSocket();
            session_.clear();
            room_.clear();
            state_ = State::Idle;
        } else {
            retireSocket();
            state_ = State::Dropped;
        }
    } else {
        return;  // a late answer to an attempt that was given up
    }
    post([code](RoomListener& l) { l.onConnectDone(code); });
}

void WebSocketRoomClient::handleError(int code, int seq, const std::string& reason) {
    // The sequence number leads back to the kind of request, so the error arrives as that
    // request's own failed result. An unknown number counts as Other.
    auto it = pending_.find(seq);
    Op op = it == pending_.end() ? Op::Other : it->second;
    if (it != pending_.end()) pending_.erase(it);
    if (op == Op::Connect || op == Op::Recover) {
        // An error that carries the Success code must not pass for a connection, so it is turned
        // into BadRequest.
        handleConnectResult(code == RoomCode::Success ? RoomCode::BadRequest : code,
                            json::object());
        return;
    }
    failLocally(op, code, reason);
}

// --- delivery ---

void WebSocketRoomClient::post(Event event) {
    events_.push_back(std::move(event));
}

void WebSocketRoomClient::poll() {
    if (delivering_) return;  // a listener polling from its callback
    retired_.clear();
    loop_->poll();
    // Checked after the loop has run, so an answer read in this very poll still counts, and before
    // deliver, so a timeout is reported in the same poll.
    checkAnswerTimeout();
    deliver();
}

// Events are delivered once, after the loop has run, not as they come in.
void WebSocketRoomClient::pollFor(int ms) {
    if (delivering_) return;
    retired_.clear();
    loop_->runFor(ms);
    checkAnswerTimeout();
    deliver();
}

void WebSocketRoomClient::checkAnswerTimeout() {
    if (state_ != State::Connecting && state_ != State::Recovering && !farewell_) return;
    // By default an attempt fails at the first poll 15 seconds or more after its socket was
    // opened.
    if (std::chrono::steady_clock::now() - attemptStarted_ < answerTimeout_) return;
    // Same outcome as a socket that closed before the answer came.
    retireSocket();
    onClosed();
}

void WebSocketRoomClient::deliver() {
    std::vector<Event> events;
    // Events posted by a callback go into the emptied queue and wait for the next poll, so the
    // vector being walked does not change.
    events.swap(events_);
    delivering_ = true;
    for (const Event& event : events) {
        // Callbacks may add or remove listeners; one added now hears from the next event on.
        std::vector<RoomListener*> snapshot = listeners_;
        for (RoomListener* l : snapshot) {
            // A listener removed by an earlier callback may already be destroyed, so it must not
            // be called.
            if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
            try {
                event(*l);
            } catch (...) {
                // One listener's failure must not starve the others.
            }
        }
    }
    delivering_ = false;
}

}  // namespace engine
