// Pictures of the board in the states people look at: every seat's gotis at base; mid-match
// with gotis on the track, two and three sharing a cell, in home columns and the number
// panel open; an opponent's turn with the clock running; the board turned for a local
// player who is not Red; the seats with long names at the highest stake; the panels over
// the board (booster, emoji, quit, a match the server stopped). They are written under the
// build tree (shots/) to be looked at; the checks prove the gotis are drawn where the layout
// puts them and the seats' texts fit.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ludo/tests/LudoScreenFixture.h"
#include "platform/sdl/OffscreenCanvas.h"
#include "testing/SeatLabels.h"

namespace {

class GameSceneShots : public LudoScreenTest {
  protected:
    GameSceneShots() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    // A four-player table: the local player 17 and 21 Green, 22 Yellow, 23 Blue.
    void seatEveryone(int mine = 1) {
        std::vector<std::pair<std::string, int>> others;
        for (int c = 1, id = 21; c <= 4; ++c)
            if (c != mine) others.push_back({std::to_string(id++), c});
        seat(mine, others);
        say(R"({"TAG":"START_DEAL"})");
    }
    void reset(const std::string& player, int goti, int position) {
        say(R"({"TAG":"RESET_GOTI","PLAYER":")" + player + R"(","INDEX":")" + std::to_string(goti) +
            R"(","TO_POSITION":")" + std::to_string(position) + R"("})");
    }
    void shot(const std::string& name) {
        std::filesystem::create_directories("shots");
        std::string error;
        EXPECT_TRUE(engine::sdl::saveScreenshot(h.engine(), "shots/ludo-" + name + ".png", &error))
            << error;
    }
    // Whether the goti changes the picture under its own centre (so it is drawn, on top).
    bool drawn(GotiScript& g) {
        engine::sdl::OffscreenCanvas canvas(h.engine());
        EXPECT_TRUE(canvas.ready()) << canvas.error();
        // World positions count from the canvas's top left; the picture is the canvas at 1:1.
        engine::Vec2 p = g.gameObject().worldPosition() + engine::Vec2{0, 4};
        canvas.render();
        Uint32 with = canvas.pixel(int(p.x), int(p.y));
        g.gameObject().setActive(false);
        canvas.render();
        Uint32 without = canvas.pixel(int(p.x), int(p.y));
        g.gameObject().setActive(true);
        return with != without;
    }
};

}  // namespace

TEST_F(GameSceneShots, GotisAtBase) {
    seatEveryone();
    shot("at-base");
    EXPECT_TRUE(drawn(goti("Opponent1", 4)));
}

TEST_F(GameSceneShots, MidMatchStacksHomeColumnsNumberPanelAndAnOpponentsTurn) {
    seatEveryone();
    reset("17", 1, 38);  // three on cell 14: the local player's two and Green's one
    reset("17", 3, 38);
    reset("21", 2, 25);
    reset("22", 1, 8);  // two on the star at cell 10: Yellow's and Blue's
    reset("23", 3, 47);
    reset("17", 2, 53);  // home columns
    reset("22", 4, 55);
    reset("23", 1, 3);  // the track and a start cell
    reset("21", 4, 0);
    say(R"({"TAG":"TURN","PLAYER":"17"})");
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"2","STEPS":[6,6,2]})");
    goti("CurrentPlayer", 2).TapGotiAction();
    ASSERT_TRUE(h.shown("Panel"));
    shot("mid-match-number-panel");
    for (GotiScript* g :
         {&goti("Opponent2", 2), &goti("CurrentPlayer", 1), &goti("CurrentPlayer", 3)}) {
        EXPECT_EQ(g->gameObject().transform.scale, (engine::Vec2{0.5f, 0.5f}));
        EXPECT_TRUE(drawn(*g)) << g->gameObject().parent()->name();
    }

    say(R"({"TAG":"TURN","PLAYER":"22"})");
    h.seconds(3.2);
    EXPECT_TRUE(shownAt("Opponent0/TimerBg"));
    shot("opponent-turn");
}

TEST_F(GameSceneShots, TheBoardTurnedForALocalYellowPlayer) {
    seatEveryone(3);
    shot("local-yellow");
}

// The result of a four-player match whose dice the client checked: verified, or a roll
// that arrived altered (the zero seed's first roll is a 1).
TEST_F(GameSceneShots, TheResultWithItsDiceCheck) {
    for (const char* value : {"1", "4"}) {
        h.load("GameScene");
        h.seconds(1.1);
        seatEveryone();
        says({{"TAG", "START_DEAL"},
              {"MATCH_ID", "ludo-3f9a62c1"},
              {"COMMITMENT", "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925"}});
        says({{"TAG", "DICE_ROLL"}, {"PLAYER", "17"}, {"VALUE", value}});
        says({{"TAG", "WINNER_PLAYER"},
              {"VALUE", "900"},
              {"MATCH_ID", "ludo-3f9a62c1"},
              {"SEED", std::string(64, '0')},
              {"RESULT",
               {{{"PLAYER_ID", "22"}, {"POSITION", "1"}, {"DISPLAY_NAME", "p22"}},
                {{"PLAYER_ID", "21"}, {"POSITION", "2"}, {"DISPLAY_NAME", "p21"}},
                {{"PLAYER_ID", "23"}, {"POSITION", "3"}, {"DISPLAY_NAME", "p23"}},
                {{"PLAYER_ID", "17"}, {"POSITION", "4"}, {"DISPLAY_NAME", "asha"}}}}});
        h.seconds(0.5);
        EXPECT_TRUE(h.shown("WinnerPanel"));
        EXPECT_TRUE(h.shown("DiceCheckIcon"));
        shot(std::string(value) == "1" ? "result" : "result-dice-warning");
        // The other three players' rows stay clear of the dice check under them.
        const auto& rows = h.object("Container").children();
        ASSERT_EQ(rows.size(), 3u);
        const engine::Rect last = rows.back()->worldRect();
        const engine::Rect check = h.object("DiceCheck").worldRect();
        EXPECT_LE(last.center.y + last.size.y / 2, check.center.y - check.size.y / 2);
    }
}

// The seats of a four-player table at the highest stake, with long names: every name and fee
// line fits its box on one line, and no text box runs under the dice.
TEST_F(GameSceneShots, LongNamesAndTheHighestStakeFitTheSeats) {
    GameConstantData::GameType = GameConstantData::OneToFour;
    GameConstantData::entryFee = 10000;  // a prize of 36000
    nlohmann::json data = nlohmann::json::array();
    const char* names[][2] = {{"17", "Autoplayer12"},
                              {"21", "Mohammed Ali"},
                              {"22", "Aishwarya_99"},
                              {"23", "Venkataraman"}};
    for (int c = 0; c < 4; ++c)
        data.push_back({{"PLAYER_ID", names[c][0]},
                        {"COLOR", std::to_string(c + 1)},
                        {"DISPLAY_NAME", names[c][1]},
                        {"PIC", ""}});
    says({{"TAG", "ROOM_INFO"}, {"ROOM_DATA", data}});
    h.frames(2);
    for (const auto& n : names) says({{"TAG", "FEE_SUBMIT"}, {"PLAYER", n[0]}});
    says({{"TAG", "START_DEAL"}});
    h.frames(1);
    ASSERT_EQ(textAt("Opponent1/earnAmount"), "Earn Amount : 36000");
    shot("long-names-top-stake");

    engine::sdl::OffscreenCanvas canvas(h.engine());
    ASSERT_TRUE(canvas.ready()) << canvas.error();
    for (const char* seat : {"CurrentPlayer", "Opponent0", "Opponent1", "Opponent2"}) {
        engine::GameObject* dice = at(std::string(seat) + "/DiceHolder").findDescendant("LudoDice");
        if (!dice) dice = &at(std::string(seat) + "/DiceFrame");
        seatlabels::expectOneLineClearOf(canvas, h.object(seat),
                                         {"userName", "investAmount", "earnAmount"}, *dice);
        // The small dice of the usable values stay inside the frame, clear of its border.
        const engine::Rect frame = at(std::string(seat) + "/SeatFrame").worldRect();
        for (const char* sample : {"DiceSample1", "DiceSample2", "DiceSample3"}) {
            const engine::Rect r = at(std::string(seat) + "/" + sample).worldRect();
            EXPECT_LE(std::abs(r.center.x - frame.center.x) + r.size.x / 2, frame.size.x / 2 - 6)
                << seat << "/" << sample;
        }
    }
    for (const char* seat : {"CurrentPlayer", "Opponent0", "Opponent1", "Opponent2"})
        EXPECT_EQ(canvas.scene().lineOf(at(std::string(seat) + "/userName")).text,
                  textAt(std::string(seat) + "/userName"))
            << "a 12-letter name is shown whole";
}

// Every seat shows its own player's line and emoji, from the room's echo.
TEST_F(GameSceneShots, ChatAndEmojiOverTheSeats) {
    seatEveryone();
    say(R"({"TAG":"CHATTING_START","PLAYER_NAME":"17","CHAT_MSG":"All the best \"friends\"!"})");
    say(R"({"TAG":"EMOJI","PLAYER_NAME":"22","EMOJI_NUMBER":"E_2"})");
    say(R"({"TAG":"CHATTING_START","PLAYER_NAME":"23","CHAT_MSG":"Six please\nsix!"})");
    EXPECT_TRUE(shownAt("Opponent0/Emoji"));
    shot("chat-emoji");
}

TEST_F(GameSceneShots, ThePanelsOverTheBoard) {
    seatEveryone();
    says({{"TAG", "TURN"}, {"PLAYER", "17"}});
    says({{"TAG", "DICE_ROLL"}, {"PLAYER", "17"}, {"VALUE", 4}, {"BOOSTER", 1}});
    says({{"TAG", "ACTIVE_BOOSTER"}, {"PLAYER", "17"}});
    h.frames(1);
    EXPECT_TRUE(h.shown("BoosterPanel"));
    shot("booster");
    h.tap("EmojiBtn");
    EXPECT_TRUE(h.shown("EmojiPanel"));
    shot("emoji");
    h.tap("ClosePanel");
    h.tap("MenuButton");
    EXPECT_TRUE(h.shown("QuitGamePanel"));
    shot("quit");
    h.tap("QuitNo");
    says({{"TAG", "MATCH_STOPPED"}, {"MATCH_ID", "ludo-5"}, {"SEED", std::string(64, '0')}});
    h.frames(1);
    EXPECT_TRUE(h.shown("stoppedGame"));
    shot("stopped");
}
