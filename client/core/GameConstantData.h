// The Ludo side's match settings and the toast most screens use.
#pragma once

#include <string>

#include "core/MatchSettings.h"

// Match settings read by the Ludo screens and link, plus the screen-local toast.
class GameConstantData : public MatchSettings<GameConstantData> {
  public:
    static constexpr const char* popUpTemplate = "_prefeb/PopUp";

    // Shows the text in the screen's pop-up (the shown object tagged "PopUp", else a new
    // one from the template), placed on the anchor and drawn three times larger on the
    // Ludo match screen.
    static void showToast(engine::GameObject* anchor, const std::string& text);
};
