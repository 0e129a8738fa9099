/*
 * Exercises the choice of a goti and a dice value, from the server's message to the reply that the
 * screen sends. READY_GOTI enables and highlights a goti and hands out the turn's values; a tap
 * then either sends SELECT_GOTI at once or opens the number panel, whose buttons send it. TURN
 * ends whatever selection is open. The tests give gotis an owner first, put them on a position
 * where the rule depends on it, and clear the recorded calls before the action whose messages they
 * compare.
 */
#include "ludo/GotiScript.h"

#include "ludo/NumberPanel.h"
#include "ludo/tests/LudoScreenFixture.h"

namespace {

using GotiSelection = LudoScreenTest;

// Builds the exact text expected from the screen. It is compared as a string, so key order and the
// quotes around numbers count: goti 2 with value 6 gives
// {"TAG":"SELECT_GOTI","POSITION":"2","STEPS":"6","PLAYER":"17"}.
std::string selectGoti(int goti, int value) {
    return R"({"TAG":"SELECT_GOTI","POSITION":")" + std::to_string(goti) + R"(","STEPS":")" +
           std::to_string(value) + R"(","PLAYER":"17"})";
}

// Hub events the selection rules raise, in order.
struct Raised {
    std::vector<std::string> events;
    Raised() {
        heard.add(GameDelegate::onStopSelection.subscribe(this, &Raised::stop));
        heard.add(GameDelegate::onNumberSelection.subscribe(this, &Raised::number));
        heard.add(GameDelegate::onRemoveNumber.subscribe(this, &Raised::remove));
        heard.add(GameDelegate::onShowButtonPanel.subscribe(this, &Raised::panel));
    }
    void stop() { events.push_back("stop"); }
    void number(int v) { events.push_back("number " + std::to_string(v)); }
    void remove(int v) { events.push_back("remove " + std::to_string(v)); }
    void panel(const nlohmann::json&, engine::GameObject*) { events.push_back("panel"); }
    // Declared after the event list, so it is destroyed first and the list outlives the
    // subscriptions that write to it.
    SubscriptionSet heard;
};

}  // namespace

// What one tap on a ready goti does, by its place and the turn's usable values.
TEST_F(GotiSelection, ATapPicksTheValueOrOpensThePanel) {
    // From the base only a 6 or a 1 can be used: one of them goes at once, both together open the
    // panel, and neither does nothing. On the board a single value goes at once and several open
    // the panel, where equal values keep separate buttons, so 6, 6 and 2 give three.
    struct Case {
        const char* what;
        int position;  // -1 at base
        // Pasted unquoted into the message as a JSON array, which lets rows mix string values such
        // as ["6","3"] with plain numbers such as [3,1].
        const char* steps;
        int sentValue;      // 0: nothing sent
        int panelButtons;   // 0: the number panel stays closed
        bool stillEnabled;  // the goti may be tapped again
        // The order is part of the check: the selection stops, the used value is removed, then the
        // number is announced. "remove" comes only when other values were on offer, so 6 and 3
        // give "remove 6" but a lone 6 does not.
        std::vector<std::string> events;
    } cases[] = {
        {"base, 6 and 3: the 6 at once",
         -1,
         R"(["6","3"])",
         6,
         0,
         false,
         {"stop", "remove 6", "number 6"}},
        {"base, 3 and 1: the 1 at once",
         -1,
         "[3,1]",
         1,
         0,
         false,
         {"stop", "remove 1", "number 1"}},
        {"base, 6 and 1: the player chooses", -1, "[6,1]", 0, 2, true, {"panel"}},
        {"base, 3 and 5: nothing leaves the base", -1, "[3,5]", 0, 0, true, {}},
        {"base, one 6", -1, "[6]", 6, 0, false, {"stop", "number 6"}},
        {"base, one 1", -1, "[1]", 1, 0, false, {"stop", "number 1"}},
        {"board, one 4", 10, "[4]", 4, 0, false, {"stop", "number 4"}},
        {"board, 6 and 2", 10, "[6,2]", 0, 2, true, {"panel"}},
        {"board, 6, 6 and 2", 10, R"(["6","6","2"])", 0, 3, true, {"panel"}},
        {"no values", 10, "[]", 0, 0, true, {}},
        {"a value that is not a number", 10, R"([4,"x"])", 0, 0, true, {}},
    };
    own("CurrentPlayer", kLocal, "Player1");
    for (const auto& c : cases) {
        // TURN clears the ready state and closes the panel that the previous row may have left
        // open, so each row starts from the same state.
        say(R"({"TAG":"TURN","PLAYER":"17"})");
        GotiScript& g = goti("CurrentPlayer", 2);
        place(g, c.position);
        say(std::string(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"2","STEPS":)") + c.steps +
            "}");
        // Readiness does not depend on the values: even the rows with an empty or unreadable list
        // enable and highlight the goti. Those values are judged when it is tapped.
        ASSERT_TRUE(g.Enable) << c.what;
        ASSERT_TRUE(g.animator->activeSelf()) << c.what;
        fake->clearCalls();
        // Created after READY_GOTI, so the list holds only what the tap itself raises.
        Raised raised;
        g.TapGotiAction();
        h.frames(1);
        std::vector<std::string> expectSent;
        // A zero leaves the expected list empty, and the comparison then demands that nothing at
        // all was sent.
        if (c.sentValue) expectSent.push_back(selectGoti(2, c.sentValue));
        EXPECT_EQ(chats(), expectSent) << c.what;
        EXPECT_EQ(raised.events, c.events) << c.what;
        EXPECT_EQ(g.Enable, c.stillEnabled) << c.what;
        // The highlight goes out in every row, including those where the tap sends nothing and the
        // goti may be tapped again.
        EXPECT_FALSE(g.animator->activeSelf()) << c.what;
        int buttons = 0;
        for (int i = 1; i <= 3; ++i) buttons += h.shown("NumberButton" + std::to_string(i));
        EXPECT_EQ(buttons, c.panelButtons) << c.what;
        EXPECT_EQ(h.shown("arrow"), c.panelButtons > 0) << c.what;
    }
}

TEST_F(GotiSelection, LeavingTheBaseWithTheSixEmptiesEveryGotisValues) {
    own("CurrentPlayer", kLocal, "Player1");
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"1","STEPS":[6,3]})");
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"3","STEPS":[6,3]})");
    // Goti 4 was not named in either message and still holds the values. The size is 2 after two
    // messages of two values each, so a new list replaces the old one instead of being added to
    // it.
    EXPECT_EQ(goti("CurrentPlayer", 4).TurnValue.size(), 2u) << "the list reaches every goti";
    // The goti is at its base with 6 and 3, so the 6 is taken without the panel.
    goti("CurrentPlayer", 1).TapGotiAction();
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(goti("CurrentPlayer", n).TurnValue.empty()) << n;
    EXPECT_TRUE(goti("CurrentPlayer", 3).Enable) << "a direct pick leaves the others ready";
    EXPECT_FALSE(goti("CurrentPlayer", 3).animator->activeSelf()) << "but not highlighted";
}

TEST_F(GotiSelection, TapsThatDoNothing) {
    own("CurrentPlayer", kLocal, "Player1");
    own("Opponent0", "23", "Player2");
    say(R"({"TAG":"READY_GOTI","PLAYER":"23","POSITION":"1","STEPS":[6]})");
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"1","STEPS":[6]})");
    EXPECT_TRUE(goti("Opponent0", 1).animator->activeSelf()) << "others' ready gotis show too";
    goti("CurrentPlayer", 2).TapGotiAction();  // not ready
    EXPECT_TRUE(goti("CurrentPlayer", 1).animator->activeSelf());
    // This goti is ready, so its owner is what stops the move. The tap still puts out the
    // highlights, the local player's included, unlike the tap on a goti that is not ready.
    goti("Opponent0", 1).TapGotiAction();  // another player's
    EXPECT_TRUE(chats().empty());
    EXPECT_FALSE(goti("CurrentPlayer", 1).animator->activeSelf()) << "all highlights cleared";
}

TEST_F(GotiSelection, TurnEndsTheReadyStateOfEveryGotiOfEverySeat) {
    own("CurrentPlayer", kLocal, "Player1");
    own("Opponent1", "23", "Player4");
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"2","STEPS":[6]})");
    say(R"({"TAG":"READY_GOTI","PLAYER":"23","POSITION":"3","STEPS":[6]})");
    // The turn passes to player 23, whose own ready goti is cleared as well; gotis become ready
    // again only through a later READY_GOTI.
    say(R"({"TAG":"TURN","PLAYER":"23"})");
    for (const char* seat : {"CurrentPlayer", "Opponent1"})
        for (int n = 1; n <= 4; ++n) {
            EXPECT_FALSE(goti(seat, n).Enable) << seat << n;
            EXPECT_FALSE(goti(seat, n).animator->activeSelf()) << seat << n;
        }
}

// Three values on the left of the board: the strip shifts 60 right; two values on the right
// shift 32 left; the panel opens on the goti; a tap sends that goti's number with the value.
TEST_F(GotiSelection, TheNumberPanelOpensBesideTheGotiAndSendsTheChosenValue) {
    own("CurrentPlayer", kLocal, "Player1");
    struct Case {
        int position;  // Player1's steps: 13 is cell 41 (left), 39 cell 15 (right), 0 cell 28
        const char* steps;
        float stripX;
    } cases[] = {{13, "[6,6,2]", 60}, {39, "[6,5]", -32}, {0, "[6,2]", 0}};
    for (const auto& c : cases) {
        // Closes the panel of the previous row, so that the open panel asserted below comes from
        // this row's tap.
        say(R"({"TAG":"TURN","PLAYER":"17"})");
        GotiScript& g = goti("CurrentPlayer", 3);
        place(g, c.position);
        say(std::string(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"3","STEPS":)") + c.steps +
            "}");
        g.TapGotiAction();
        ASSERT_TRUE(h.shown("Panel")) << c.steps;
        EXPECT_EQ(h.object("Panel").transform.position.x, c.stripX) << c.steps;
        // Two objects share the placing: NumberPanel sits on the goti, and Panel inside it carries
        // the sideways shift checked above.
        EXPECT_EQ(h.worldPosition("NumberPanel"), g.gameObject().worldPosition()) << c.steps;
        EXPECT_EQ(h.object("NumberPanel").controller<NumberPanel>()->GotiNumber, 3);
    }
    EXPECT_EQ(h.object("NumberButton2").findDescendant("Text")->text()->value, "2");
    fake->clearCalls();
    // Goti 4 is enabled by hand so that the last loop shows that a choice in the panel disables
    // all four gotis, not just the one that moves. A direct pick leaves the others enabled.
    goti("CurrentPlayer", 4).Enable = true;
    h.tap("NumberButton2");
    EXPECT_EQ(chats(), std::vector<std::string>{selectGoti(3, 2)});
    EXPECT_FALSE(h.shown("Panel"));
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(goti("CurrentPlayer", n).Enable) << n;
}

TEST_F(GotiSelection, TurnClosesTheNumberPanel) {
    own("CurrentPlayer", kLocal, "Player1");
    // The goti has to be on the board: at its base, 6 and 4 would send the 6 at once and no panel
    // would open.
    place(goti("CurrentPlayer", 1), 5);
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"1","STEPS":[6,4]})");
    goti("CurrentPlayer", 1).TapGotiAction();
    ASSERT_TRUE(h.shown("Panel"));
    say(R"({"TAG":"TURN","PLAYER":"23"})");
    EXPECT_FALSE(h.shown("Panel"));
    EXPECT_FALSE(h.shown("arrow"));
}

// A goti that reaches home leaves the board, after the walk that takes it there.
TEST_F(GotiSelection, AGotiHomeIsHiddenOnceItStopsWalking) {
    own("CurrentPlayer", kLocal, "Player1");
    GotiScript& g = goti("CurrentPlayer", 2);
    // Set by hand in place of a real walk, to hold the goti in the state where hiding it must
    // wait.
    g.isMoving = true;
    say(R"({"TAG":"GOTI_WIN","PLAYER":"17","PLAYER_ID":"17","FROM_POSITION":"2"})");
    // Another player's goti 3 is home. The local goti 3 has the same number and must stay visible,
    // so the owner has to be compared too.
    say(R"({"TAG":"GOTI_WIN","PLAYER":"23","PLAYER_ID":"23","FROM_POSITION":"3"})");
    EXPECT_TRUE(g.gameObject().activeSelf());
    g.isMoving = false;
    h.frames(2);
    EXPECT_FALSE(g.gameObject().activeSelf());
    EXPECT_TRUE(goti("CurrentPlayer", 3).gameObject().activeSelf());
}

// A goti's own value button (where a design gives it some) moves that goti with its value.
TEST_F(GotiSelection, AGotisOwnValueButtonSendsItsValue) {
    own("CurrentPlayer", kLocal, "Player1");
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"4","STEPS":[6,5]})");
    say(R"({"TAG":"READY_GOTI","PLAYER":"17","POSITION":"1","STEPS":[6,5]})");
    GotiScript& g = goti("CurrentPlayer", 4);
    // Builds the button below the goti with a Text child, because the value is read from that
    // label.
    engine::GameObject* button = h.engine().createObject("Own5", &g.gameObject());
    h.engine().createObject("Text", button)->addText().value = "5";
    fake->clearCalls();
    g.numberSelection(button);
    EXPECT_EQ(chats(), std::vector<std::string>{selectGoti(4, 5)});
    // Goti 1 was made ready as well, so this shows that the choice ends the selection for the
    // whole seat.
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(goti("CurrentPlayer", n).Enable) << n;
    button->children().front()->text()->value = "five";
    fake->clearCalls();
    g.numberSelection(button);
    EXPECT_TRUE(chats().empty()) << "a label that is not a number sends nothing";
}
