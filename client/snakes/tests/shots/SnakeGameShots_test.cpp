// Pictures of the Snakes & Ladders board in the states people look at: mid-match with both
// gotis sharing a cell, the fee labels and the number panel open; a goti finished beside
// the board; the result for the winner and for the loser; the seats with a 12-letter and a
// much longer name at the highest stake. They are written under the build
// tree (shots/) to be looked at; the checks prove the gotis are drawn where the layout puts
// them.
#include <cstdlib>
#include <filesystem>

#include "platform/sdl/OffscreenCanvas.h"
#include "snakes/tests/SnakeTable.h"
#include "testing/SeatLabels.h"

namespace {

class SnakeGameShots : public SnakeTable {
  protected:
    SnakeGameShots() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
    void SetUp() override {
        SnakeTable::SetUp();
        open();
    }
    void reset(const std::string& player, int position) {
        says(
            {{"TAG", "RESET_GOTI"}, {"PLAYER", player}, {"INDEX", "1"}, {"TO_POSITION", position}});
        h.frames(1);
    }
    void shot(const std::string& name) {
        std::filesystem::create_directories("shots");
        std::string error;
        EXPECT_TRUE(
            engine::sdl::saveScreenshot(h.engine(), "shots/snakes-" + name + ".png", &error))
            << error;
    }
    // Whether the goti changes the picture under its own centre (so it is drawn, on top).
    bool drawn(GotiScri& g) {
        engine::sdl::OffscreenCanvas canvas(h.engine());
        EXPECT_TRUE(canvas.ready()) << canvas.error();
        const engine::Vec2 p = g.gameObject().worldPosition();
        canvas.render();
        const Uint32 with = canvas.pixel(int(p.x), int(p.y));
        g.gameObject().setActive(false);
        canvas.render();
        const Uint32 without = canvas.pixel(int(p.x), int(p.y));
        g.gameObject().setActive(true);
        return with != without;
    }
};

}  // namespace

TEST_F(SnakeGameShots, MidMatchSharedCellFeesAndTheNumberPanel) {
    says({{"TAG", "FEE_SUBMIT"}, {"PLAYER", kLocal}});
    says({{"TAG", "FEE_SUBMIT"}, {"PLAYER", kOpponent}});
    reset(kLocal, 37);
    reset(kOpponent, 37);
    says({{"TAG", "TURN"}, {"PLAYER", kLocal}});
    says({{"TAG", "READY_GOTI"}, {"PLAYER", kLocal}, {"POSITION", "1"}, {"STEPS", {6, 6, 2}}});
    h.seconds(2);
    goti("CurrentPlayer").TapGotiAction();
    h.frames(1);
    ASSERT_TRUE(h.shown("Panel"));
    shot("mid-match-number-panel");
    for (const char* seat : {"CurrentPlayer", "Opponent0"}) EXPECT_TRUE(drawn(goti(seat))) << seat;
}

TEST_F(SnakeGameShots, AFinishedGotiAndTheResultForWinnerAndLoser) {
    reset(kOpponent, 12);
    reset(kLocal, 97);
    says({{"TAG", "READY_GOTI"}, {"PLAYER", kLocal}, {"POSITION", "1"}, {"STEPS", {3}}});
    says(move(kLocal, 97, 100, false));
    says({{"TAG", "GOTI_WIN"}, {"PLAYER", kLocal}, {"PLAYER_ID", kLocal}, {"FROM_POSITION", "1"}});
    h.seconds(1);
    EXPECT_EQ(at("CurrentPlayer/Goti1").worldPosition(), h.object("Indexx1").worldPosition());
    EXPECT_TRUE(drawn(goti("CurrentPlayer")));
    EXPECT_FALSE(goti("CurrentPlayer").animator->activeSelf()) << "no glow on a finished goti";
    shot("finished");
    says({{"TAG", "WINNER_PLAYERS"}, {"RESULT", kLocal}, {"VALUE", "90"}});
    h.seconds(0.5);
    shot("result-winner");
    h.object("WinnerPanel").setActive(false);
    says({{"TAG", "WINNER_PLAYERS"}, {"RESULT", kOpponent}, {"VALUE", "90"}});
    h.seconds(0.5);
    shot("result-loser");
}

// A 12-letter name shows whole; a much longer one is drawn cut short on its one line (the
// label keeps the whole name); the fee lines of the highest stake fit; nothing runs under
// the dice.
TEST_F(SnakeGameShots, LongNamesAndTheHighestStakeFitTheSeats) {
    const std::string longName = "Venkataramana Subramaniam Iyer";
    GameConstant::entryFee = 10000;  // a prize of 18000
    h.load("SnakeGame");
    h.seconds(1.1);
    nlohmann::json data = nlohmann::json::array();
    data.push_back({{"PLAYER_ID", kLocal}, {"DISPLAY_NAME", "Autoplayer12"}, {"PIC", "AVTAR-3"}});
    data.push_back({{"PLAYER_ID", kOpponent}, {"DISPLAY_NAME", longName}, {"PIC", ""}});
    says({{"TAG", "ROOM_INFO"}, {"ROOM_DATA", data}});
    for (const char* p : {kLocal, kOpponent}) says({{"TAG", "FEE_SUBMIT"}, {"PLAYER", p}});
    says({{"TAG", "START_DEAL"}});
    h.frames(2);
    ASSERT_EQ(textAt("Opponent0/winningAmount"), "Winning Amount : 18000");
    EXPECT_EQ(textAt("Opponent0/userName"), longName);
    shot("long-names-top-stake");

    engine::sdl::OffscreenCanvas canvas(h.engine());
    ASSERT_TRUE(canvas.ready()) << canvas.error();
    for (const auto& [seat, dice] :
         {std::pair{"CurrentPlayer", "LudoDice"}, std::pair{"Opponent0", "DiceFrame"}})
        seatlabels::expectOneLineClearOf(canvas, h.object(seat),
                                         {"userName", "joiningAmount", "winningAmount"},
                                         at(std::string(seat) + "/" + dice));
    EXPECT_EQ(canvas.scene().lineOf(at("CurrentPlayer/userName")).text, "Autoplayer12");
    const std::string drawn = canvas.scene().lineOf(at("Opponent0/userName")).text;
    EXPECT_LT(drawn.size(), longName.size()) << drawn;
    EXPECT_EQ(drawn.rfind("Venkataraman", 0), 0u) << drawn;
}
