// The match link of a match screen: connects to the game's room server through the room
// client, finds or creates the room for the chosen table, announces the player, sends the
// player's actions as match messages and hands every trusted room chat text to the event
// hub. `roomlink` (Ludo) and `roomlin` (Snakes & Ladders) fill in where the games differ.
//
// On a screen: put the link and its receiver (`Listener` / `Listen`) on one object (the
// seats find the receiver on "Canvas"). The link binds "ConnectionAbort",
// "OpponentConnectionAbort", "BoosterBtn" and "BoosterPanel", whose child buttons are the
// booster values, each named by its value; the link wires these buttons itself, so scene
// data must not bind them again. The receiver binds "GameID" (and "SessionExpire" on Ludo);
// `roomlin` binds "currentPlayer", the local seat whose controller offers "StopAction".
// The status texts it writes are in MatchStatusText. A private-table join panel joins
// through `engine::RoomClient::getInstance()->joinRoom(code)`; the receiver does the rest.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/RoomClient.h"

class MatchMessage;
class MatchReceiver;

// What both links share; one per match screen, on the same object as its receiver.
class MatchLink : public engine::Behaviour {
  public:
    // Bad requests before the first successful connect are retried after 1, 2 and 4 s.
    static constexpr int kBadRequestRetries = 3;
    // Creates per connection before the room search gives up (a join that keeps failing
    // after each create would otherwise loop).
    static constexpr int kMaxRoomCreates = 3;
    static constexpr int kRecoverySeconds = 120;

    std::string appKey;
    std::string ipAddress;
    std::int32_t port = 0;
    // The server entry's "tls" is "1": TLS even to this machine (any other host gets it anyway).
    bool tls = false;
    bool newConnection = true;
    engine::GameObject* ConnectionAbort = nullptr;
    engine::GameObject* OpponentConnectionAbort = nullptr;
    engine::GameObject* BoosterBtn = nullptr;
    engine::GameObject* BoosterPanel = nullptr;

    MatchLink();
    ~MatchLink() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Connects to the room server as the signed-in player (one second after the screen shows).
    void Connection();
    // Ends the room session (the match screen's exits).
    void Disconnect();

    // Match messages the player sends.
    void joinGame();
    void sendTapDone(int number);
    void userSelectGoti(int pos, int number);
    void sendBoosterRequest();
    // A booster value button: sends its name as the rolled value.
    virtual void sendBoosterNumber(const std::string& buttonName);
    void SendUserChat(const std::string& name, const std::string& msg);
    void SendEmoji(const std::string& name, const std::string& number);
    void leaveGame();
    // Sends one room chat text when a client exists and the text is not empty.
    void sendChat(const std::string& msg);
    // A binary update relayed from another player.
    void onBytes(const std::vector<std::uint8_t>& bytes);

    // Event hub handlers.
    void onRecivedMassage(const std::string& sender, const std::string& msg);
    void onSocketConnectionChange(bool connected);

    // --- used by the receiver ---
    MatchReceiver* receiver() const { return listen_; }
    // Connect code 0: find or create the room for the chosen table.
    void findRoom();
    // Connect code 4 before the first success.
    void retryAfterBadRequest();
    // No room matched: create one for the mode (public and practice tables only).
    void createRoomAfterFailedJoin();
    // Whether a room chat text from this sender may reach the match screens.
    bool acceptChat(const std::string& sender, const std::string& text) const;
    // How far the way into the match got: subscribed, and answered by the room server.
    void noteSubscribed() { subscribed_ = true; }
    void noteServerMessage() { serverHeard_ = true; }
    // Connect code 8: a request or result of the room search may have been lost with the
    // dropped socket; take up again the step that did not complete.
    void resumeAfterRecovery();

    // Mode settings of this game.
    struct Settings {
        int gameType = 3;
        int userLimit = 1;
        int entryFee = 0;
        int winingAmount = 0;
    };
    virtual Settings settings() const = 0;
    // Where the games differ.
    virtual const nlohmann::json& serverEntry() const = 0;
    virtual std::string domain() const = 0;
    virtual bool joinsFriendRoomOnConnect() const = 0;
    // "Game ID : <id>" or " " on a successful join; nothing to leave it unchanged.
    virtual std::optional<std::string> gameIdOnJoin(const std::string& roomId) const = 0;
    virtual bool gameIdOnSubscribe() const = 0;
    virtual void logRoomCreated(int /*code*/) {}
    virtual void logJoined() {}
    virtual void logChat(const std::string& /*sender*/, const std::string& /*text*/) {}

    // Room properties for the current settings, with "UserLimit" as given.
    engine::RoomProperties roomProperties(const std::string& userLimitText) const;
    engine::RoomProperties roomProperties(int userLimit) const;
    bool portUsable() const { return port > 0 && port <= 65535; }
    int badRequestTries() const { return badRequestTries_; }

  protected:
    // The game's own booster rules, after the shared ones.
    virtual void boosterMessage(const MatchMessage& m) = 0;
    void show(engine::GameObject* panel, bool on);
    static std::string localPlayer();

  private:
    void createRoom(const std::string& name, int maxUsers, const engine::RoomProperties& p);
    void bindBoosterButtons();

    MatchReceiver* listen_ = nullptr;
    std::string userName_;
    int badRequestTries_ = 0;
    int roomCreates_ = 0;
    bool subscribed_ = false;  // to the room, as the server confirmed
    bool serverHeard_ = false;
    SubscriptionSet hubEvents_;
};
