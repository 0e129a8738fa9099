// The number panel of the Snakes & Ladders board (see NumberStrip).
#pragma once

#include "match/NumberStrip.h"

class NumPanel : public NumberStrip {
  protected:
    int gotiIndex(engine::GameObject& goti) const override;
    Side sideOf(engine::GameObject& goti) const override;
};
