// The small holder both match screens share: the program-wide status texts (the match
// links write them; the screens' status lines show `Message1`) and the one-line debug log
// that reply handlers write raw replies to.
#pragma once

#include <cstdint>
#include <string>

#include "matchlink/MatchStatusText.h"
#include "platform/Behaviour.h"

class GameController : public engine::Behaviour {
  public:
    std::int32_t count = 0;
    std::int32_t number = 5;  // the start of a "new game started in " countdown nothing runs
    static inline std::string& Message = MatchStatusText::Message;
    static inline std::string& Message1 = MatchStatusText::Message1;
    static inline bool GameRunning = true;
    engine::GameObject* showTimer = nullptr;
    engine::GameObject* TimerPanel = nullptr;

    // One line to the debug log of the running engine.
    static void Log(const std::string& msg);
};
