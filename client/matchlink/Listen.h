// The Snakes & Ladders match link's receiver.
#pragma once

#include "matchlink/MatchReceiver.h"

class roomlin;

// Receiver of the Snakes & Ladders link; pause and resume notices are not shown here.
class Listen : public MatchReceiver {
  public:
    roomlin* m_roomlink = nullptr;

    void Awake() override;
};
