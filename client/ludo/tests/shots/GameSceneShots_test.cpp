// Pictures of the board in the states people look at: every seat's gotis at base, and mid-
// match with gotis on the track, two and three sharing a cell, in a home column and the
// number panel open. They are written under the build tree (shots/) to be looked at; the
// checks prove the gotis are drawn where the layout puts them.
#include <cstdlib>
#include <filesystem>

#include "Board.h"
#include "LudoScreenFixture.h"
#include "NumberPanel.h"
#include "OffscreenCanvas.h"

namespace {

class GameSceneShots : public LudoScreenTest {
  protected:
    GameSceneShots() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
    void seatEveryone() {
        h.object("loadingPanel").setActive(false);
        own("CurrentPlayer", kLocal, "Player1");
        own("Opponent0", "21", "Player2");
        own("Opponent1", "22", "Player4");
        own("Opponent2", "23", "Player3");
        h.frames(1);
    }
    std::string shot(const std::string& name) {
        std::filesystem::create_directories("shots");
        std::string path = "shots/ludo-" + name + ".png";
        std::string error;
        EXPECT_TRUE(engine::sdl::saveScreenshot(h.engine(), path, &error)) << error;
        return path;
    }
    // The pixel under a point of the canvas (the picture is the canvas at 1:1, world
    // positions count from its top left).
    Uint32 pixelAt(engine::sdl::OffscreenCanvas& c, engine::Vec2 p) {
        return c.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

}  // namespace

TEST_F(GameSceneShots, GotisAtBase) {
    seatEveryone();
    shot("at-base");
    engine::sdl::OffscreenCanvas canvas(h.engine());
    ASSERT_TRUE(canvas.ready()) << canvas.error();
    GotiScript& g = goti("Opponent1", 4);
    canvas.render();
    Uint32 with = pixelAt(canvas, g.gameObject().worldPosition() + engine::Vec2{0, 10});
    g.gameObject().setActive(false);
    canvas.render();
    EXPECT_NE(with, pixelAt(canvas, g.gameObject().worldPosition() + engine::Vec2{0, 10}));
}

TEST_F(GameSceneShots, MidMatchWithStacksAHomeColumnAndTheNumberPanel) {
    seatEveryone();
    struct At {
        const char* seat;
        int goti, position;
    } placed[] = {
        {"CurrentPlayer", 1, 38}, {"Opponent2", 2, 25}, {"CurrentPlayer", 3, 38},  // three on 14
        {"Opponent0", 1, 8},      {"Opponent1", 3, 47},                            // two on 10
        {"CurrentPlayer", 2, 53}, {"Opponent0", 4, 55},                            // home columns
        {"Opponent1", 1, 3},      {"Opponent2", 4, 0},  // the track, a start cell
    };
    for (const auto& a : placed) place(goti(a.seat, a.goti), a.position);
    Board::layoutStacks(h.engine());
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"2","STEPS":[6,6,2]})");
    goti("CurrentPlayer", 2).TapGotiAction();
    ASSERT_TRUE(h.shown("Panel"));
    shot("mid-match");

    engine::sdl::OffscreenCanvas canvas(h.engine());
    ASSERT_TRUE(canvas.ready()) << canvas.error();
    // Each of the three gotis on cell 14 shows at its own offset.
    for (GotiScript* g :
         {&goti("Opponent2", 2), &goti("CurrentPlayer", 1), &goti("CurrentPlayer", 3)}) {
        engine::Vec2 p = g->gameObject().worldPosition() + engine::Vec2{0, 4};
        canvas.render();
        Uint32 with = pixelAt(canvas, p);
        g->gameObject().setActive(false);
        canvas.render();
        EXPECT_NE(with, pixelAt(canvas, p)) << g->gameObject().parent()->name();
        g->gameObject().setActive(true);
    }
}
