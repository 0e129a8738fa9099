// The event hub: process-wide typed events through which screen objects that hold no
// references to each other talk (match messages, moves, sounds, session outcomes).
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"

namespace engine {
class GameObject;
}

// Static hub of named events. Subscribe with an object and one of its operations and keep
// the handle, usually in the screen's SubscriptionSet (see GameEvent.h), e.g.
//   subscriptions_.add(GameDelegate::onRecivedMassage.subscribe(this,
//   &GameScene::onRecivedMassage));
// and raise through the hub's raise operation, e.g. GameDelegate::chatRecived(sender, msg).
// The hub holds plain pointers; the handle dying with its object is what removes them.
class GameDelegate {
  public:
    using Text = const std::string&;

    // --- match link ---
    static inline GameEvent<Text, Text> onRecivedMassage;  // sender, msg
    static void chatRecived(Text sender, Text msg) { onRecivedMassage.raise(sender, msg); }
    static inline GameEvent<bool> onSocketConnectionChange;  // connected
    static void changeSocketConnection(bool connected) {
        onSocketConnectionChange.raise(connected);
    }
    static inline GameEvent<Text, const std::array<int, 3>&>
        onPlayerSyncronized;  // player id, data
    static void playerData(Text playerId, const std::array<int, 3>& data) {
        onPlayerSyncronized.raise(playerId, data);
    }
    static inline GameEvent<Text> onSendTableCode;  // code
    static void showSendTableCode(Text code) { onSendTableCode.raise(code); }

    // --- moves on the board ---
    static inline GameEvent<int> onNumberSelection;  // index
    static void selectNumber(int index) { onNumberSelection.raise(index); }
    // Button: JSON list of dice values; goti: the token's screen object.
    static inline GameEvent<const nlohmann::json&, engine::GameObject*> onShowButtonPanel;
    static void showButton(const nlohmann::json& Button, engine::GameObject* goti) {
        onShowButtonPanel.raise(Button, goti);
    }
    static inline GameEvent<> onHideButtonPanel;
    static void hideButton() { onHideButtonPanel.raise(); }
    static inline GameEvent<> onHideGotipanel;
    static void hideGotipanel() { onHideGotipanel.raise(); }
    static inline GameEvent<> onDisableAllGoti;
    static void StartDisableAllGoti() { onDisableAllGoti.raise(); }
    static inline GameEvent<> onStopSelection;
    static void stopAnimation() { onStopSelection.raise(); }
    static inline GameEvent<int> onRemoveNumber;  // number
    static void showRemoveNumber(int number) { onRemoveNumber.raise(number); }
    static inline GameEvent<int> onMoveGoti;  // number
    static void showMoveGoti(int number) { onMoveGoti.raise(number); }
    static inline GameEvent<> onCloseGoti;
    static void showCloseGoti() { onCloseGoti.raise(); }
    static inline GameEvent<> onOpenGotiAction;
    static void openGoti() { onOpenGotiAction.raise(); }

    // --- sounds ---
    static inline GameEvent<Text> onplayerTurn;  // player id
    static void showPlayerTurn(Text playerId) { onplayerTurn.raise(playerId); }
    static inline GameEvent<Text> onRollDice;  // number, as text
    static void showRollDice(Text number) { onRollDice.raise(number); }
    static inline GameEvent<> onCutGotiSound;
    static void StartCutGotiSound() { onCutGotiSound.raise(); }
    static inline GameEvent<> onClappingSound;
    static void StartClappingSound() { onClappingSound.raise(); }
    static inline GameEvent<> onTimerSound;
    static void StartTimerSound() { onTimerSound.raise(); }
    static inline GameEvent<int> onLadderSound;  // number
    static void showPlayerLadderMove(int number) { onLadderSound.raise(number); }
    static inline GameEvent<int> onSnakeSound;  // number
    static void showPlayerSnakeMove(int number) { onSnakeSound.raise(number); }

    // --- account and session ---
    static inline GameEvent<Text, bool> onUserVerificationDone;  // message, status
    static void refreshDone(Text message, bool status) {
        onUserVerificationDone.raise(message, status);
    }
    // name, type, description, extraa, data
    static inline GameEvent<Text, Text, Text, Text, Text> onOpenOTPContainer;
    static void sendOTP(Text name, Text type, Text description, Text extraa, Text data) {
        onOpenOTPContainer.raise(name, type, description, extraa, data);
    }
    static inline GameEvent<> onVarifyOTP;
    static void doneOTP() { onVarifyOTP.raise(); }
    static inline GameEvent<Text> onSelectAvtar;  // name
    static void selectAvtarName(Text name) { onSelectAvtar.raise(name); }

    // --- handled, but raised by nothing yet ---
    static inline GameEvent<Text> onErrorMessage;  // msg
    static void showErrorMessage(Text msg) { onErrorMessage.raise(msg); }
    static inline GameEvent<Text> onFacebookRequestTable;  // code
    static void showFacebookRequestTable(Text code) { onFacebookRequestTable.raise(code); }
    static inline GameEvent<> onPlayerjoinTable;
    static void showPlayerjoinTable() { onPlayerjoinTable.raise(); }

    // Every event of the hub, for sweeping an object out of all of them.
    static const std::vector<GameEventBase*>& events();
    // Removes every handler of the object from every event (for an object going away).
    template <class T>
    static void unsubscribeAll(T* object) {
        for (GameEventBase* e : events()) e->unsubscribeAll(subscriberIdentity(object));
    }
    // Handlers over all events; 0 when nothing is subscribed (tests check for leaks).
    static std::size_t handlerCount();
};
