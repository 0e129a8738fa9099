// The seat's goti moves. Each goti has one mover that takes the server's moves in order: a
// walk steps one cell every 0.2 s from the cell the goti is drawn on to the move's target
// (backwards where the target is lower), a jump glides straight to its end over 1 s once the
// walk before it has ended. A move that arrives while the goti is still moving goes after
// the moves before it, so the goti always ends on the latest position.
#include <algorithm>

#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "snakes/BasePlay.h"
#include "snakes/GotiScri.h"
#include "snakes/SnakeBoard.h"

void BasePlay::moveGoti(int current, int next, int goti_number, bool jump) {
    if (current == SnakeBoard::kLastCell) return;
    GotiScri* g = gotiByIndex(goti_number);
    if (!g) return;
    Mover& mv = *movers_[std::find(goti.begin(), goti.end(), g) - goti.begin()];
    if (next >= 0) {
        if (g->currentPosition == next || g->currentPosition == SnakeBoard::kLastCell) return;
        g->currentPosition = next;
        mv.legs.push_back({current, next, jump});
        if (!mv.running) startRoutine(move(g, &mv, mv.generation));
        return;
    }
    if (next != -1) return;
    ++mv.generation;
    mv.legs.clear();
    mv.running = false;
    g->isMoving = false;
    engine().tweens().cancelAll(&g->gameObject());
    g->currentPosition = -1;
    g->CellNumber = -1;
    GameDelegate::showCloseGoti();
    g->gameObject().setWorldPosition(g->InitialPositionVector);
    GameDelegate::showMoveGoti(-1);
}

engine::Vec2 BasePlay::spotOf(const GotiScri& g, int position) const {
    if (position >= 1)
        if (engine::GameObject* c = SnakeBoard::findCell(engine(), position))
            return c->worldPosition();
    if (position == 0) {
        const bool local = !Player_ID.empty() && Player_ID == localPlayer();
        const std::string name = (local ? "Index" : "Indexs") + std::to_string(g.index);
        if (engine::GameObject* s = SnakeBoard::findSpot(engine(), name)) return s->worldPosition();
    }
    if (position == -1) return g.InitialPositionVector;
    return g.gameObject().worldPosition();
}

void BasePlay::placeAt(GotiScri& g, int position) {
    Mover& mv = *movers_[std::find(goti.begin(), goti.end(), &g) - goti.begin()];
    ++mv.generation;
    mv.legs.clear();
    mv.running = false;
    g.isMoving = false;
    engine().tweens().cancelAll(&g.gameObject());
    g.currentPosition = position;
    g.CellNumber = position >= 1 ? position : position == 0 ? 0 : -1;
    g.gameObject().setWorldPosition(spotOf(g, position));
    SnakeBoard::layoutStacks(engine());
}

engine::Routine BasePlay::move(GotiScri* g, Mover* mv, int generation) {
    mv->running = true;
    g->isMoving = true;
    while (!mv->legs.empty()) {
        const Leg leg = mv->legs.front();
        mv->legs.pop_front();
        if (leg.jump) {
            g->CellNumber = leg.target >= 1 ? leg.target : 0;
            const engine::Vec2 to = spotOf(*g, leg.target);
            engine().tweens().move(&g->gameObject(), snakes::localFor(g->gameObject(), to),
                                   kJumpSeconds, engine().time());
            if (leg.from < leg.target)
                GameDelegate::showPlayerLadderMove(leg.target);
            else
                GameDelegate::showPlayerSnakeMove(leg.target);
            co_await engine::WaitSeconds{kJumpSeconds};
            if (generation != mv->generation) co_return;
            SnakeBoard::layoutStacks(engine());
            continue;
        }
        int at = g->CellNumber;
        const int step = leg.target >= at ? 1 : -1;
        while (at != leg.target) {
            at += step;
            if (at >= 1) {
                g->CellNumber = at;
                if (engine::GameObject* c = SnakeBoard::findCell(engine(), at)) {
                    g->gameObject().setWorldPosition(c->worldPosition());
                    GameDelegate::showMoveGoti(at);
                }
            } else if (at == 0) {
                g->CellNumber = 0;
                g->gameObject().setWorldPosition(spotOf(*g, 0));
            }
            co_await engine::WaitSeconds{kStepSeconds};
            if (generation != mv->generation) co_return;
        }
    }
    mv->running = false;
    g->isMoving = false;
}
