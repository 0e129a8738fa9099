#include "ludo/Board.h"

#include "ludo/ColorPanels.h"
#include "ludo/tests/LudoScreenFixture.h"

namespace {

using BoardTest = LudoScreenTest;

engine::Vec2 near(engine::Vec2 a, engine::Vec2 b) {
    return {std::abs(a.x - b.x) < 0.01f ? 0 : a.x - b.x,
            std::abs(a.y - b.y) < 0.01f ? 0 : a.y - b.y};
}

}  // namespace

TEST_F(BoardTest, EveryCellIsOnTheBoardOnceAndFoundBeforeTheBoosterButtons) {
    auto* board = h.object("Board").controller<Board>();
    ASSERT_NE(board, nullptr);
    for (int n = 1; n <= 76; ++n) {
        engine::GameObject* c = Board::findCell(h.engine(), n);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_EQ(c, board->cell(n)) << n;
        EXPECT_EQ(c->parent(), &h.object("Board")) << n;
    }
    // The booster's value buttons share the names "1" to "6"; a shown booster panel
    // must not take a goti off the board.
    h.object("BoosterPanel").setActive(true);
    EXPECT_EQ(Board::findCell(h.engine(), 4)->parent(), &h.object("Board"));
    EXPECT_EQ(Board::findCell(h.engine(), 0), nullptr);
    EXPECT_EQ(Board::findCell(h.engine(), 77), nullptr);
}

TEST_F(BoardTest, StackedGotisShrinkAndSpreadAndAGotiAtBaseKeepsItsSpot) {
    own("CurrentPlayer", kLocal, "Player1");
    own("Opponent2", "23", "Player3");
    // Cell 14: Player3's step 25 and Player1's step 38; numbered in the order the scene
    // holds them (the left seat comes before the local one).
    GotiScript* on14[] = {&goti("Opponent2", 2), &goti("CurrentPlayer", 1),
                          &goti("CurrentPlayer", 3)};
    place(*on14[0], 25);
    place(*on14[1], 38);
    place(*on14[2], 38);
    GotiScript& atBase = goti("CurrentPlayer", 4);
    atBase.CellNumber = 14;  // a stale cell number at base must not count
    Board::layoutStacks(h.engine());

    const engine::Vec2 cell = h.object("14").worldPosition();
    const float d = 0.1f * Board::kWorldUnit;
    engine::Vec2 offsets[] = {{-d, -d}, {d, d}, {-d, d}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(on14[i]->gameObject().transform.scale, (engine::Vec2{0.5f, 0.5f})) << i;
        EXPECT_EQ(near(on14[i]->gameObject().worldPosition() - cell, offsets[i]), (engine::Vec2{}))
            << i;
    }
    EXPECT_EQ(atBase.gameObject().transform.scale, (engine::Vec2{1, 1}));
    EXPECT_EQ(atBase.gameObject().worldPosition(), atBase.InitialPositionVector);

    // One leaves: the other two take the first two offsets; the one that left is whole again.
    place(*on14[1], 40);
    Board::layoutStacks(h.engine());
    EXPECT_EQ(on14[1]->gameObject().transform.scale, (engine::Vec2{1, 1}));
    EXPECT_EQ(on14[1]->gameObject().worldPosition(), h.object("16").worldPosition());
    EXPECT_EQ(near(on14[0]->gameObject().worldPosition() - cell, offsets[0]), (engine::Vec2{}));
    EXPECT_EQ(near(on14[2]->gameObject().worldPosition() - cell, offsets[1]), (engine::Vec2{}));
    // Running the pass again changes nothing.
    engine::Vec2 before = on14[2]->gameObject().worldPosition();
    Board::layoutStacks(h.engine());
    EXPECT_EQ(on14[2]->gameObject().worldPosition(), before);
}

TEST_F(BoardTest, RegionsAgainstTheReferenceCells) {
    own("CurrentPlayer", kLocal, "Player1");
    GotiScript& g = goti("CurrentPlayer", 1);
    struct Case {
        const char* cell;
        int region;
    } cases[] = {
        {"40", GotiScript::LEFT},   {"41", GotiScript::LEFT},   {"15", GotiScript::RIGHT},
        {"14", GotiScript::RIGHT},  {"1", GotiScript::TOP},     {"27", GotiScript::BOTTOM},
        {"72", GotiScript::CENTER}, {"68", GotiScript::CENTER},
    };
    for (const auto& c : cases) {
        g.gameObject().setWorldPosition(h.object(c.cell).worldPosition());
        EXPECT_EQ(GotiScript::getGotiPosition(g.gameObject()), c.region) << "cell " << c.cell;
    }
    // The gotis' base spots: the local yard lies left of cell 72's column.
    g.gameObject().setWorldPosition(g.InitialPositionVector);
    EXPECT_EQ(GotiScript::getGotiPosition(g.gameObject()), GotiScript::LEFT);
}

TEST_F(BoardTest, ColourPanelsHideTheirColoursDice) {
    auto* red = h.engine().createObject("RedDice");
    red->setTag("redDices");
    auto* blue = h.engine().createObject("BlueDice");
    blue->setTag("blueDices");
    auto* panel = h.engine().createObject("RedPanel");
    auto& c = panel->addController<redPanelScript>();
    h.frames(1);
    EXPECT_FALSE(red->activeSelf());
    EXPECT_TRUE(blue->activeSelf());
    EXPECT_EQ(c.dices, std::vector<engine::GameObject*>{red});
}

// The picture shows the local colour at the bottom, and every seat's gotis take
// the colour of the player the room put there: a local Yellow player sees Blue on the left
// (the colour after Yellow), Red opposite and Green on the right.
TEST_F(BoardTest, TheBoardFollowsTheRoomsColours) {
    struct Case {
        int mine;
        const char *bottom, *left, *top, *right;
    } cases[] = {
        {1, "red", "green", "yellow", "blue"},
        {2, "green", "yellow", "blue", "red"},
        {3, "yellow", "blue", "red", "green"},
        {4, "blue", "red", "green", "yellow"},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, int>> others;
        for (int colour = 1, id = 21; colour <= 4; ++colour)
            if (colour != c.mine) others.push_back({std::to_string(id++), colour});
        seat(c.mine, others);
        auto sprite = [](const char* colour) { return std::string("Ludo/goti_") + colour; };
        EXPECT_EQ(spriteAt("Board/BoardImage"), std::string("Ludo/board_") + c.bottom) << c.mine;
        EXPECT_EQ(spriteAt("CurrentPlayer/Goti4"), sprite(c.bottom)) << c.mine;
        EXPECT_EQ(spriteAt("Opponent2/Goti1"), sprite(c.left)) << c.mine;
        EXPECT_EQ(spriteAt("Opponent0/Goti2"), sprite(c.top)) << c.mine;
        EXPECT_EQ(spriteAt("Opponent1/ColourMark"), sprite(c.right)) << c.mine;
    }
    // A colour out of range leaves the board as it is.
    seat(7, {});
    EXPECT_EQ(spriteAt("Board/BoardImage"), "Ludo/board_blue");
}
