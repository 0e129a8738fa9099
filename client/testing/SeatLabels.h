// The check the match pictures make of a seat's labels (names, fees): each draws one line no
// wider than its box, and no box runs under the seat's dice. Header only; the tests that use
// it link the SDL backend (kelvora_sdl).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/sdl/OffscreenCanvas.h"

namespace seatlabels {

inline bool overlaps(const engine::Rect& a, const engine::Rect& b) {
    return std::abs(a.center.x - b.center.x) < (a.size.x + b.size.x) / 2 &&
           std::abs(a.center.y - b.center.y) < (a.size.y + b.size.y) / 2;
}

// `canvas` renders at 1:1 (720 × 1280), so a box's canvas width is its width in pixels.
inline void expectOneLineClearOf(engine::sdl::OffscreenCanvas& canvas, engine::GameObject& seat,
                                 const std::vector<std::string>& labels,
                                 const engine::GameObject& dice) {
    for (const std::string& name : labels) {
        SCOPED_TRACE(seat.name() + "/" + name);
        engine::GameObject* o = seat.findDescendant(name);
        ASSERT_TRUE(o && o->text());
        ASSERT_FALSE(o->text()->value.empty());
        const engine::sdl::TextLine line = canvas.scene().lineOf(*o);
        const int width =
            canvas.scene().texts().lineWidth(line.text, line.pixelSize, o->text()->bold);
        EXPECT_LE(width, o->worldRect().size.x) << "\"" << line.text << "\" on one line";
        EXPECT_FALSE(overlaps(o->worldRect(), dice.worldRect()));
    }
}

}  // namespace seatlabels
