// ChatRoomGame: the built-in game "chat", a plain chat room without a referee.
#pragma once

#include "plugin/RoomGame.h"

namespace kelvora::room {

// Relays every screened text to every subscriber, the sender included.
class ChatRoomGame : public RoomGame {
  public:
    explicit ChatRoomGame(RoomContext& context) : context_(context) {}
    void onMessage(const ClientMessage& message) override;

  private:
    RoomContext& context_;
};

RoomGameFactory chatRoomFactory();

}  // namespace kelvora::room
