// The result panel of the Ludo screen: the winner's name and prize, the rows of the others
// (`LooserCell`, added by the match controller under "Container"), the dice check, and the
// way back to the lobby.
//
// Scene data binds "WinnerName" and "WinnerCoin" (labels) and "WinnerImage" when present.
#pragma once

#include <string>

#include "platform/Behaviour.h"

class winnerPanelScript : public engine::Behaviour {
  public:
    engine::GameObject* WinnerName = nullptr;
    engine::GameObject* WinnerCoin = nullptr;
    engine::GameObject* WinnerImage = nullptr;

    winnerPanelScript();
    void Awake() override;

    // The winner's name; the prize too, except at practice tables, which pay nothing.
    void updateName(const std::string& PlayerName, const std::string& myCoin);
    // Leaves without telling the room: the match is over.
    void LobbyAction();

  private:
    void bind();
};
