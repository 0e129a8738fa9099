#include "match/MatchExit.h"

#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"

void leaveMatch(engine::Engine& engine) {
    // The match link lives on "Canvas" and offers these as named operations.
    engine::GameObject* link = engine.findAny("Canvas");
    screen::callOperation(link, "leaveGame");
    screen::callOperation(link, "Disconnect");
    engine.loadScene("LobiScene");
}
