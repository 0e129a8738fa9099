// The controller of the Snakes & Ladders match screen ("SnakeGame"): the waiting view of the
// chosen table, seating of the local player and the one opponent, the stacking layout of
// gotis that share a cell, the match-wide effects (a goti home, missed turns, the price
// check, the draw and the result), the back key and the friend-challenge requests. The room
// server runs the game; the seats and gotis show their own parts of it.
//
// Scene data: the fields below by name; "OpponentArray" lists the opponent seat in "fields".
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Liveness.h"

class MatchMessage;

class GameSce : public engine::Behaviour {
  public:
    engine::GameObject* userCoins = nullptr;
    engine::GameObject* Coin = nullptr;
    engine::GameObject* MessageText = nullptr;
    std::vector<engine::GameObject*> OpponentArray;
    engine::GameObject* CreatePrivateTatble = nullptr;
    engine::GameObject* JoinGamePanel = nullptr;
    engine::GameObject* QuitGamePanel = nullptr;
    engine::GameObject* WinnerPanel = nullptr;
    engine::GameObject* Container = nullptr;
    std::string cell;
    engine::GameObject* ChatPanel = nullptr;
    engine::GameObject* EmojiPanel = nullptr;
    engine::GameObject* ClosePanel = nullptr;
    engine::GameObject* CurrentPlayer = nullptr;
    engine::GameObject* WinnerAnimation = nullptr;
    engine::GameObject* GotiWinAnimation = nullptr;
    engine::GameObject* CoinValidationPanel = nullptr;
    engine::GameObject* loadingPanel = nullptr;
    engine::GameObject* ErrorMsgPanel = nullptr;
    engine::GameObject* drawGame = nullptr;
    engine::GameObject* stoppedGame = nullptr;  // the server stopped the match
    std::string opponent_name;
    std::string PlayerImage;

    GameSce();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;

    // Event hub handlers.
    void onRecivedMassage(const std::string& sender, const std::string& msg);
    void onSendTableCode(const std::string& code);
    void SendFacebookRequest(const std::string& code);
    void onErrorMessage(const std::string& msg);
    void onMoveGoti(int number);

    void RequestToJoinGame(const std::string& roomID);
    void pressBackButton();
    void LobbyAction();
    void Booster();
    void sendNumber(int index);
    bool checkUserExist(const std::string& name) const;
    engine::GameObject* getEmptySeat() const;
    static std::string UppercaseFirst(const std::string& s);

  private:
    void handle(const MatchMessage& m);
    void seatPlayers(const MatchMessage& m);
    void missedTurn(const MatchMessage& m);
    void showResult(const MatchMessage& m);
    void showWaiting(const std::string& text);
    void playParticles(engine::GameObject* effect);
    void subscribe();
    std::string tableType() const;

    SubscriptionSet subscriptions_;
    engine::Liveness alive_;
};
