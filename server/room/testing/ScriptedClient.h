// ScriptedClient: a ScriptedPlayer speaking the room protocol over a real connection
// (RoomTestClient): announces itself, answers every server match message and stops at the
// result. Header-only test support for loopback tests and load runs.
#pragma once

#include <string>
#include <vector>

#include "plugin/RoomGame.h"
#include "testing/RoomTestClient.h"
#include "testing/ScriptedPlayer.h"

namespace kelvora::room {

// Plays one seat to the end of its match (or until the server is silent for `quiet`);
// returns the server match texts it received, in order.
inline std::vector<std::string> playSeat(
    testing::RoomTestClient& client, ScriptedPlayer& scripted,
    std::chrono::milliseconds quiet = std::chrono::seconds(20)) {
    std::vector<std::string> received;
    client.chat(scripted.gameRequest());
    while (!scripted.finished()) {
        auto chat = client.waitChat(std::string(kServerSender), "", quiet);
        if (!chat) break;
        std::string text = (*chat)["text"];
        received.push_back(text);
        for (const auto& reply : scripted.onServerText(text)) client.chat(reply);
    }
    return received;
}

}  // namespace kelvora::room
