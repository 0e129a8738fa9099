// One row of a result panel: a player who did not win. The list shows the rows in the
// server's order of places, so the place itself is not written on the row.
//
// Scene data binds "playerName" (label); "PlayerImage" and "PlayerRank" when the row has them.
#pragma once

#include <string>

#include "platform/Behaviour.h"

class LooserCell : public engine::Behaviour {
  public:
    engine::GameObject* playerName = nullptr;
    engine::GameObject* PlayerImage = nullptr;
    engine::GameObject* PlayerRank = nullptr;

    LooserCell();
    void Awake() override;

    void updateLoserCell(const std::string& name, const std::string& rank);
};
