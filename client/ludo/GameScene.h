// The controller of the Ludo match screen ("GameScene"): the waiting overlay and private
// table panels, seating by colour, the stacking layout of gotis that share a cell, the
// match-wide effects (a goti home, missed turns, the price check, draw and result), the
// back key and the friend-challenge requests. The room server runs the game; seats and
// gotis show their own parts of it.
//
// Scene data: the fields below by name; "OpponentArray" lists the three opponent seats in
// "fields" (positions 0, 1, 2), "cell" names the template of a result row.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Liveness.h"
#include "platform/ScreenHelpers.h"

class BasePlayer;
class MatchMessage;

class GameScene : public engine::Behaviour {
  public:
    engine::GameObject* Coin = nullptr;
    engine::GameObject* MessageText = nullptr;
    std::vector<engine::GameObject*> OpponentArray;
    engine::GameObject* CreatePrivateTatble = nullptr;
    engine::GameObject* JoinGamePanel = nullptr;
    engine::GameObject* QuitGamePanel = nullptr;
    engine::GameObject* WinnerPanel = nullptr;
    engine::GameObject* Container = nullptr;
    std::string cell;  // template path of a result row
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
    int myIndex = 0;

    GameScene();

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
    void SendFacebookRequest(const std::string& RoomId);
    void onErrorMessage(const std::string& msg);
    void onMoveGoti(int number);

    void TakeSeat(const nlohmann::json& data);
    engine::GameObject* getEmptySeat(int color) const;
    bool checkUserExist(const std::string& name) const;
    static std::string UppercaseFirst(const std::string& s);
    void pressBackButton();
    void LobbyAction();
    void RequestToJoinGame(const std::string& roomID);
    // Timed: hide the goti-home burst after 3 s, the winner's after 4 s; the lobby after 4 s.
    void StopGotiAnimation();
    void HideWinnerAnimation();
    void backToLobby();
    void ShowJoinTable() {}
    void ChallehngeFrnd() {}
    void JoinGameWithRoomID() {}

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
