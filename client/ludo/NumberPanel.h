// The number panel of the Ludo board (see NumberStrip).
#pragma once

#include "match/NumberStrip.h"

class NumberPanel : public NumberStrip {
  protected:
    int gotiIndex(engine::GameObject& goti) const override;
    Side sideOf(engine::GameObject& goti) const override;
};
