// The join panel of a Snakes & Ladders friends' table on its match screen: the Ludo join
// panel with the Snakes & Ladders toast (the API channel's pop-up).
#pragma once

#include "lobby/ChallengeFrnd.h"

// Controller on the Snakes & Ladders match screen's join panel.
class ChallengeFrndSnake : public ChallengeFrnd {
  protected:
    void toast(const std::string& text) override;
};
