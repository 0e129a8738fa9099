/*
 * Answers the number strip's two questions about a goti, its index and its side, where top, bottom
 * and center all count as Other.
 */
#include "ludo/NumberPanel.h"

#include "ludo/GotiScript.h"
#include "platform/GameObject.h"

int NumberPanel::gotiIndex(engine::GameObject& goti) const {
    auto* g = goti.controller<GotiScript>();
    // Seats number their gotis from 1, so 0 stands for none.
    return g ? g->index : 0;
}

NumberStrip::Side NumberPanel::sideOf(engine::GameObject& goti) const {
    const int side = GotiScript::getGotiPosition(goti);
    return side == GotiScript::LEFT    ? Side::Left
           : side == GotiScript::RIGHT ? Side::Right
                                       : Side::Other;
}
