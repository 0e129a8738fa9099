/*
 * Passes toast text to the current message channel, or drops it without one.
 */
#include "core/GameConstant.h"

#include "core/MessageChannel.h"

void GameConstant::showToast(engine::GameObject* /*anchor*/, const std::string& text) {
    if (MessageChannel* channel = MessageChannel::current()) channel->ShowPopUp(text);
}
