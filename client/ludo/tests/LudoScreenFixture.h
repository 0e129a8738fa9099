// The board tests' view of the table fixture: the screen open, match messages as text, gotis
// by seat and number, and gotis owned and placed directly where a test needs a position.
#pragma once

#include <string>
#include <vector>

#include "ludo/tests/LudoTableFixture.h"

class LudoScreenTest : public LudoTable {
  protected:
    static constexpr const char* kLocal = "17";

    void SetUp() override {
        LudoTable::SetUp();
        open();
        fake->clearCalls();
    }

    // A match message as the link hands it to the screen.
    void say(const std::string& json) {
        GameDelegate::chatRecived("#server", json);
        h.frames(1);
    }

    using LudoTable::goti;
    GotiScript& goti(const std::string& seat, int n) {
        return LudoTable::goti(seat + "/Goti" + std::to_string(n));
    }
    // Gives a seat's gotis to a player the way the seat does: owner id, numbers 1-4, path.
    void own(const std::string& seat, const std::string& player, const std::string& tag) {
        h.object(seat).setActive(true);
        h.frames(1);
        for (int n = 1; n <= 4; ++n) {
            GotiScript& g = goti(seat, n);
            g.playerName = player;
            g.index = n;
            g.updateData(tag);
        }
    }
    // Puts a goti on a position at once, as a resynchronisation does.
    void place(GotiScript& g, int position) {
        g.currentPosition = position;
        g.CellNumber = g.cellOf(position);
        if (g.CellNumber > 0)
            g.gameObject().setWorldPosition(h.object(std::to_string(g.CellNumber)).worldPosition());
        else
            g.gameObject().setWorldPosition(g.InitialPositionVector);
    }
    // Every room chat text the screen sent.
    std::vector<std::string> chats() const {
        return fake ? fake->chats : std::vector<std::string>{};
    }
};
