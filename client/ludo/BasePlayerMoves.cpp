// The seat's goti moves: walks of one cell every 0.2 s, cuts and instant resets.
#include "core/GameDelegate.h"
#include "ludo/BasePlayer.h"
#include "ludo/Board.h"
#include "ludo/GotiScript.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

// The target is stored in currentPosition before the walk starts, so a repeated message with the
// same target is dropped. A target of -1 puts the goti back at base in one jump; lower values are
// ignored.
void BasePlayer::moveGoti(int current, int next, int goti_number) {
    GotiScript* g = gotiByIndex(goti_number);
    if (!g) return;
    if (next >= 0) {
        if (g->currentPosition == next) return;
        g->currentPosition = next;
        // A walk still running reads the new target at its next step.
        if (!g->isMoving) startRoutine(walk(g, current));
        return;
    }
    if (next != -1) return;
    g->currentPosition = -1;
    GameDelegate::showCloseGoti();
    g->CellNumber = -1;
    g->gameObject().setWorldPosition(g->InitialPositionVector);
    GameDelegate::showMoveGoti(-1);
}

// With current 2 and a target of 5 it shows steps 3, 4 and 5. The bound is read anew at each step,
// so a cut that sets currentPosition to -1 ends the walk at the next check.
engine::Routine BasePlayer::walk(GotiScript* g, int current) {
    g->isMoving = true;
    for (int i = current + 1; i <= g->currentPosition; ++i) {
        const int cell = g->cellOf(i);
        g->CellNumber = cell;
        if (engine::GameObject* c = Board::findCell(engine(), cell)) {
            g->gameObject().setWorldPosition(c->worldPosition());
            GameDelegate::showMoveGoti(cell);
        }
        co_await engine::WaitSeconds{kStepSeconds};
    }
    g->isMoving = false;
}

// Places the goti without a walk and raises no move event, so the stacks must be laid out
// separately afterwards.
void BasePlayer::resetGoti(int next, int goti_number) {
    GotiScript* g = gotiByIndex(goti_number);
    if (!g) return;
    g->currentPosition = next;
    if (next == -1) {
        g->CellNumber = -1;
        g->gameObject().setWorldPosition(g->InitialPositionVector);
        return;
    }
    g->CellNumber = g->cellOf(next);
    if (engine::GameObject* c = Board::findCell(engine(), g->CellNumber))
        g->gameObject().setWorldPosition(c->worldPosition());
}
