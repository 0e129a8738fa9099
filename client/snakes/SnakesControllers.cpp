/*
 * Registers the match screen's controller classes in one call, each under a string key equal to
 * its class name.
 */
#include "snakes/SnakesControllers.h"

#include "platform/ControllerRegistry.h"
#include "snakes/GameSce.h"
#include "snakes/GotiScri.h"
#include "snakes/NumPanel.h"
#include "snakes/OpponentPlay.h"
#include "snakes/PlayerScri.h"
#include "snakes/SnakeBoard.h"
#include "snakes/WinnerSnakePanel.h"

// The key is separate from the type: renaming a class does not change it, and whatever looks a
// controller up by key has to use the same spelling.
void registerSnakesControllers(engine::ControllerRegistry& registry) {
    registry.add<SnakeBoard>("SnakeBoard");
    registry.add<GameSce>("GameSce");
    registry.add<PlayerScri>("PlayerScri");
    registry.add<OpponentPlay>("OpponentPlay");
    registry.add<GotiScri>("GotiScri");
    registry.add<NumPanel>("NumPanel");
    registry.add<WinnerSnakePanel>("WinnerSnakePanel");
    registry.add<QuitSnakeGame>("QuitSnakeGame");
    registry.add<GameControl>("GameControl");
    registry.add<SnakeGameController>("SnakeGameController");
    registry.add<SnakeGameScene>("SnakeGameScene");
}
