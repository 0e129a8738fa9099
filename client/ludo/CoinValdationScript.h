// The dialog shown when the wallet cannot pay the table's price.
#pragma once

#include "platform/Behaviour.h"

// Its one answer leaves the match for the lobby, telling the room server first.
class CoinValdationScript : public engine::Behaviour {
  public:
    CoinValdationScript();
    void YesAction();
};
