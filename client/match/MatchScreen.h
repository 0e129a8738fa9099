// What the controllers of both match screens do alike: the opening view of the chosen table,
// the friends'-table code panel, the friend-challenge requests, the connection status line,
// the back key and the particle bursts.
#pragma once

#include <string>

namespace engine {
class GameObject;
class Liveness;
}  // namespace engine

namespace match {

// The top bar's price of the table: its entry fee, "Free" at practice, nothing while a
// friend's table has not said its fee yet.
std::string tablePrice(bool practice, int entryFee);

// Shows the waiting overlay with a message.
void showWaiting(engine::GameObject* loadingPanel, const std::string& text);
// The view of the table the lobby chose, while the room is found: the join panel for a
// friend's code, else the waiting overlay with what it waits for.
void showOpeningView(engine::GameObject* loadingPanel, engine::GameObject* joinPanel);
// "onSendTableCode": the creator of a friends' table sees its code; true for a challenge,
// whose room the caller then offers to the friend.
bool showTableCode(engine::GameObject* codePanel, engine::GameObject* loadingPanel,
                   const std::string& code);
// "ChalengeToFb" for the room; a refusal is shown as a toast through `toast`.
void requestToJoinGame(engine::Liveness& alive, engine::GameObject* anchor,
                       const std::string& roomID,
                       void (*toast)(engine::GameObject*, const std::string&));
// "CHALLENGE" for the room; the waiting overlay says how it went.
void sendFacebookRequest(engine::Liveness& alive, engine::GameObject* loadingPanel,
                         const std::string& coin, const std::string& roomId);
// The status line: empty while the device has no network, else the link's status text when
// it says anything.
void showConnectionStatus(engine::GameObject* messageText);

// The back key on a match screen: closes the chat, else the emoji picker, else during play
// opens the quit dialog. True when the screen should go back to the lobby (still waiting, or
// the match is over: the result, the draw, or the server stopped it; there is nothing left to
// quit, and the dialog's warning that the fee is lost would be wrong).
struct BackKeyPanels {
    engine::GameObject* chat;
    engine::GameObject* close;
    engine::GameObject* emoji;
    engine::GameObject* loading;
    engine::GameObject* winner;
    engine::GameObject* quit;
    engine::GameObject* draw = nullptr;
    engine::GameObject* stopped = nullptr;
};
bool backKeyLeaves(const BackKeyPanels& p);

// Shows and restarts a particle effect.
void playParticles(engine::GameObject* effect, double now);

}  // namespace match
