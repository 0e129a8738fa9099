/*
 * Writes a line to the current engine's log, or drops it when no engine is running.
 */
#include "match/GameController.h"

#include "platform/Engine.h"

void GameController::Log(const std::string& msg) {
    if (engine::Engine* e = engine::Engine::current()) e->log().write(msg);
}
