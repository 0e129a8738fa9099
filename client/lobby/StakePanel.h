// What the lobby needs of the stake panel it opens for a game mode; the panel's controller
// implements it.
#pragma once

#include <string>

// Prepares the panel for a mode by its title; Earning says whether the prize counts four
// stakes (four-player tables) or two.
class StakePanel {
  public:
    virtual ~StakePanel() = default;
    virtual void ShowPopup(const std::string& msg) = 0;
    bool Earning = false;
};
