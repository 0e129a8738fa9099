/*
 * Forwards each message's screened text through the room context under the sender's verified id,
 * keeping no state between messages.
 */
#include "plugin/ChatRoomGame.h"

namespace kelvora::room {

void ChatRoomGame::onMessage(const ClientMessage& message) {
    context_.relayChat(message.sender.user_id, message.text);
}

RoomGameFactory chatRoomFactory() {
    return [](RoomContext& context) { return std::make_unique<ChatRoomGame>(context); };
}

}  // namespace kelvora::room
