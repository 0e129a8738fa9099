// The requests of the room client: each checks what it can locally, then goes out with a
// fresh "seq" so that its result or error finds its way back.
#include <nlohmann/json.hpp>

#include "platform/WebSocketRoomClient.h"

namespace engine {

using ojson = nlohmann::ordered_json;

namespace {

// An entry holds either an integer or a string, the same two kinds that roomData reads back.
ojson propertiesJson(const RoomProperties& properties) {
    ojson o = ojson::object();
    for (const auto& [key, value] : properties.entries()) {
        if (std::holds_alternative<long long>(value))
            o[key] = std::get<long long>(value);
        else
            o[key] = std::get<std::string>(value);
    }
    return o;
}

}  // namespace

// --- requests ---

bool WebSocketRoomClient::requireConnected(Op op) {
    // Dropped and Recovering count as not connected as well. The refusal is posted as the result
    // of the request itself, so the caller needs no second error path.
    if (state_ == State::Connected) return true;
    failLocally(op, RoomCode::BadRequest, "not_connected");
    return false;
}

// Also used by handleError, so local and server failures look alike to listeners. Requests with a
// result callback get the code and an empty room or id; the reason reaches only onRequestFailed.
void WebSocketRoomClient::failLocally(Op op, int code, const std::string& reason) {
    switch (op) {
        case Op::Create:
            post([code](RoomListener& l) { l.onCreateRoomDone(code, RoomData{}); });
            break;
        case Op::Join:
            post([code](RoomListener& l) { l.onJoinRoomDone(code, RoomData{}); });
            break;
        case Op::Subscribe:
            post([code](RoomListener& l) { l.onSubscribeRoomDone(code, ""); });
            break;
        case Op::Leave:
            post([code](RoomListener& l) { l.onLeaveRoomDone(code, ""); });
            break;
        default:
            post([code, reason](RoomListener& l) { l.onRequestFailed(code, reason); });
    }
}

bool WebSocketRoomClient::send(ojson request, Op op) {
    // The number is used up even when the frame is not sent, so a later answer cannot match two
    // requests.
    int seq = nextSeq_++;
    request["seq"] = seq;
    // Text that is not valid UTF-8 gets replacement characters; the default handling would throw
    // here.
    std::string frame = request.dump(-1, ' ', false, ojson::error_handler_t::replace);
    // Measured on the finished frame, since escaping makes text longer: 4096 quotation marks pass
    // the check in sendChat but take 8192 bytes here, and with the rest of the frame they are
    // refused.
    if (frame.size() > kMaxFrameBytes) {
        failLocally(op, RoomCode::BadRequest, "too_large");
        return false;
    }
    if (!socket_ || !socket_->sendText(std::move(frame))) {
        failLocally(op, RoomCode::TooManyRequests, "send_failed");
        return false;
    }
    // Chat, pause and resume have no result: only an error would ever clear their entry,
    // and an unknown seq is read as one of them anyway.
    if (op != Op::Other) pending_[seq] = op;
    return true;
}

void WebSocketRoomClient::createRoom(const std::string& name, const std::string& owner,
                                     int maxUsers, const RoomProperties& properties) {
    if (!requireConnected(Op::Create)) return;
    send({{"op", "create"},
          {"name", name},
          {"owner", owner},
          {"max_users", maxUsers},
          {"properties", propertiesJson(properties)}},
         Op::Create);
}

void WebSocketRoomClient::joinRoom(const std::string& roomId) {
    if (!requireConnected(Op::Join)) return;
    send({{"op", "join"}, {"room", roomId}}, Op::Join);
}

// Shares Op::Join with joinRoom, so its failures also arrive through onJoinRoomDone.
void WebSocketRoomClient::joinRoomWithProperties(const RoomProperties& properties) {
    if (!requireConnected(Op::Join)) return;
    send({{"op", "join_properties"}, {"properties", propertiesJson(properties)}}, Op::Join);
}

void WebSocketRoomClient::subscribeRoom(const std::string& roomId) {
    if (!requireConnected(Op::Subscribe)) return;
    send({{"op", "subscribe"}, {"room", roomId}}, Op::Subscribe);
}

void WebSocketRoomClient::leaveRoom() {
    if (!requireConnected(Op::Leave)) return;
    // room_ stays set until the server confirms with a successful room_left.
    send({{"op", "leave"}}, Op::Leave);
}

void WebSocketRoomClient::sendChat(const std::string& text) {
    if (!requireConnected(Op::Other)) return;
    // The limit counts bytes, not characters: 2049 letters of two bytes each make 4098 and are
    // refused.
    if (text.size() > kMaxChatBytes)
        return failLocally(Op::Other, RoomCode::BadRequest, "too_large");
    send({{"op", "chat"}, {"text", text}}, Op::Other);
}

void WebSocketRoomClient::sendUpdatePeers(const std::vector<std::uint8_t>& bytes) {
    if (!requireConnected(Op::Other)) return;
    // An update is exactly 12 bytes; shorter and longer ones fail here and are not sent.
    if (bytes.size() != 12) return failLocally(Op::Other, RoomCode::BadRequest, "bad_update");
    // Binary frames carry no sequence number and bypass send, so a refusal by the socket is
    // reported here. The socket exists because the paths that retire it also leave Connected.
    if (!socket_->sendBinary(bytes))
        failLocally(Op::Other, RoomCode::TooManyRequests, "send_failed");
}

// Outside a connection this does nothing and posts no failure, unlike the other requests;
// sendResume does the same.
void WebSocketRoomClient::sendPause() {
    if (state_ == State::Connected) send({{"op", "pause"}}, Op::Other);
}

void WebSocketRoomClient::sendResume() {
    if (state_ == State::Connected) send({{"op", "resume"}}, Op::Other);
}

}  // namespace engine
