// Every button of "SnakeGame" answers a tap once its panel has woken: the scene data calls an
// operation, or a controller wires it.
#include "snakes/tests/SnakeTable.h"

TEST_F(SnakeTable, EveryButtonOfTheScreenDoesSomething) {
    open();
    h.wakeEveryController();
    EXPECT_EQ(h.silentButtons(), std::vector<std::string>{}) << "buttons that do nothing";
}
