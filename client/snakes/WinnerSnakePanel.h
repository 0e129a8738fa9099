// The result panel of a Snakes & Ladders match and the screen's small components: the quit
// dialog, the new-game countdown and two marker components of the scene.
#pragma once

#include <string>

#include "platform/Behaviour.h"

// Binds "WinnerName", "WinnerCoin" and, where the panel has them, "WinnerImage" and
// "WinText" (the line only a winner sees).
class WinnerSnakePanel : public engine::Behaviour {
  public:
    engine::GameObject* WinnerName = nullptr;
    engine::GameObject* WinnerCoin = nullptr;
    engine::GameObject* WinnerImage = nullptr;
    engine::GameObject* WinText = nullptr;

    WinnerSnakePanel();
    void Awake() override;

    // The winner's name, and the prize except at practice tables.
    void updateName(const std::string& PlayerName, const std::string& myCoin);
    void LobbyAction();

  private:
    void bind();
};

// Binds "msgText", the dialog's question.
class QuitSnakeGame : public engine::Behaviour {
  public:
    engine::GameObject* msgText = nullptr;

    QuitSnakeGame();
    void Awake() override;
    // "LEAVE_GAME", disconnect, the lobby.
    void YesAction();
    void NoAction();
};

// The countdown before a new game: "new game started in 5" down to 1, one a second, then the
// panel hides. Binds "showTimer" and "TimerPanel".
class GameControl : public engine::Behaviour {
  public:
    static inline std::string Message;
    static inline std::string Message1;
    static inline bool GameRunning = true;

    int number = 5;
    int count = 0;
    engine::GameObject* showTimer = nullptr;
    engine::GameObject* TimerPanel = nullptr;

    GameControl();
    void Awake() override;
    void startGame();
    void turnOn() {}

  private:
    void tick();
};

class SnakeGameController : public engine::Behaviour {};
class SnakeGameScene : public engine::Behaviour {};
