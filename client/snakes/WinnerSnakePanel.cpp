/*
 * Drives the panels around a match: the result, the question before quitting and the countdown to
 * a new game. From the result panel LobbyAction disconnects and loads the lobby itself, while the
 * quit dialog hands that work to leaveMatch. The countdown is a chain in which each tick schedules
 * the next one until number reaches 0.
 */
#include "snakes/WinnerSnakePanel.h"

#include "core/GameConstant.h"
#include "match/MatchExit.h"
#include "matchlink/MatchLink.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "snakes/SnakeBoard.h"

WinnerSnakePanel::WinnerSnakePanel() {
    needs({"WinnerName", "WinnerCoin"});
    action("LobbyAction", [this] { LobbyAction(); });
}

void WinnerSnakePanel::Awake() {
    bind();
}

void WinnerSnakePanel::bind() {
    WinnerName = ref("WinnerName");
    WinnerCoin = ref("WinnerCoin");
    WinnerImage = ref("WinnerImage");
    WinText = ref("WinText");
}

void WinnerSnakePanel::updateName(const std::string& PlayerName, const std::string& myCoin) {
    if (!WinnerName) bind();  // the controller fills the panel as it shows it
    screen::setText(WinnerName, PlayerName);
    if (GameConstant::GameType != GameConstant::Practice) screen::setText(WinnerCoin, myCoin);
}

void WinnerSnakePanel::LobbyAction() {
    // The link sits on this scene's canvas, so it is looked up and disconnected before the scene
    // changes.
    if (MatchLink* link = snakes::matchLink(engine())) link->Disconnect();
    engine().loadScene("LobiScene");
}

QuitSnakeGame::QuitSnakeGame() {
    needs({"msgText"});
    action("YesAction", [this] { YesAction(); });
    action("NoAction", [this] { NoAction(); });
}

void QuitSnakeGame::Awake() {
    msgText = ref("msgText");
}

void QuitSnakeGame::YesAction() {
    leaveMatch(engine());
}

void QuitSnakeGame::NoAction() {
    gameObject().setActive(false);
}

GameControl::GameControl() {
    action("startGame", [this] { startGame(); });
    action("turnOn", [this] { turnOn(); });
}

void GameControl::Awake() {
    showTimer = ref("showTimer");
    TimerPanel = ref("TimerPanel");
}

void GameControl::startGame() {
    invoke(1, [this] { tick(); });
}

void GameControl::tick() {
    // Starting from 5, the calls at seconds 1 to 5 show "in 5" down to "in 1"; the call at second
    // 6 finds 0 and hides the panel.
    if (number > 0) {
        screen::setText(showTimer, "new game started in " + std::to_string(number));
        --number;
        invoke(1, [this] { tick(); });
        return;
    }
    screen::setShown(TimerPanel, false);
    turnOn();
    invokeRepeating(GameConstant::countTimer, GameConstant::countTimer, [this] { turnOn(); });
}
