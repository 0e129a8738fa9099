// The code panel of a Snakes & Ladders friends' table on its match screen: the Ludo code
// panel with the invitation naming Snakes & Ladders.
#pragma once

#include "lobby/PrivateTable.h"

// Controller on the Snakes & Ladders match screen's private-table panel.
class PrivateTableSnake : public PrivateTable {
  protected:
    const char* gameName() const override { return "Snake&Ladder"; }
};
