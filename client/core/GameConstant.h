// The Snakes & Ladders side's match settings.
#pragma once

#include <string>

#include "core/MatchSettings.h"

// Match settings read by the Snakes & Ladders screens and link; its toast goes to the API
// channel's message pop-up.
class GameConstant : public MatchSettings<GameConstant> {
  public:
    // Shows the text in the API channel's pop-up; the anchor is not used.
    static void showToast(engine::GameObject* anchor, const std::string& text);
};
