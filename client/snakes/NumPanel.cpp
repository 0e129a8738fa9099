/*
 * Gives the number strip a goti's index, or 0 for an object without that controller, and its side,
 * with top, bottom and centre all becoming Other.
 */
#include "snakes/NumPanel.h"

#include "platform/GameObject.h"
#include "snakes/GotiScri.h"

int NumPanel::gotiIndex(engine::GameObject& goti) const {
    auto* g = goti.controller<GotiScri>();
    return g ? g->index : 0;
}

NumberStrip::Side NumPanel::sideOf(engine::GameObject& goti) const {
    const int side = GotiScri::getGotiPosition(goti);
    return side == GotiScri::LEFT    ? Side::Left
           : side == GotiScri::RIGHT ? Side::Right
                                     : Side::Other;
}
