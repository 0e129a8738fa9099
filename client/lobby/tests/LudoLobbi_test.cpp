#include "lobby/LudoLobbi.h"

#include <gtest/gtest.h>

#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

// The lobby with its Ludo panel open.
struct CardRow {
    World w;
    LudoLobbi* row = nullptr;
    CardRow() {
        w.h.load("LobiScene");
        w.h.tap("LudoButton");
        row = &w.h.controller<LudoLobbi>("LudoPanel");
    }
    // The slot each card stands in, told by where it is: practice, one-on-one, friends.
    std::string slots() const {
        std::string out;
        for (const char* card : {"practice", "OneOnOne", "friends"}) {
            const engine::Vec2 p = w.h.position(card);
            out += p.x == row->Left.x    ? 'L'
                   : p.x == row->Mid.x   ? 'M'
                   : p.x == row->Rignt.x ? 'R'
                                         : '?';
        }
        return out;
    }
    int selectedDot() const {
        int found = -1;
        for (int i = 0; i < 3; ++i)
            if (w.h.sprite("Dot" + std::to_string(i)) == "images/new/selected") {
                if (found != -1) return -2;  // more than one
                found = i;
            }
        return found;
    }
};

TEST(LudoLobbi, TheArrowsSlideTheRowOneSlotAndWrapTheEndCard) {
    struct Case {
        std::vector<const char*> presses;
        const char* slots;  // practice, one-on-one, friends after the cards arrived
        int dot;            // follows the friends card's slot
    };
    const Case cases[] = {
        {{}, "LMR", 2},
        {{"LeftBtn"}, "RLM", 1},
        {{"LeftBtn", "LeftBtn"}, "MRL", 0},
        {{"LeftBtn", "LeftBtn", "LeftBtn"}, "LMR", 2},
        {{"RightBtn"}, "MRL", 0},
        {{"RightBtn", "LeftBtn"}, "LMR", 2},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const char* p : c.presses) trace += std::string(p) + " ";
        SCOPED_TRACE(trace);
        CardRow r;
        for (const char* p : c.presses) {
            r.w.h.tap(p);
            r.w.h.seconds(1.2);
        }
        EXPECT_EQ(r.slots(), c.slots);
        EXPECT_EQ(r.selectedDot(), c.dot);
    }
}

TEST(LudoLobbi, APressMovesOnceTheEndCardJumpsAndTheArrowReturnsWhenTheCardsHaveArrived) {
    CardRow r;
    const engine::Vec2 fourPlayers = r.w.h.position("OneOnFour");
    r.w.h.tap("LeftBtn");
    // The end card is already at the far end; the others are on their way.
    EXPECT_EQ(r.w.h.position("practice").x, r.row->Rignt.x);
    r.w.h.seconds(0.5);
    const float midway = r.w.h.position("OneOnOne").x;
    EXPECT_LT(midway, r.row->Mid.x);
    EXPECT_GT(midway, r.row->Left.x);
    EXPECT_FALSE(r.w.h.tryTap("LeftBtn"));  // a second quick press finds no arrow
    r.w.h.seconds(0.5);
    EXPECT_FALSE(r.w.h.shown("LeftBtn"));
    r.w.h.seconds(0.1);
    EXPECT_TRUE(r.w.h.shown("LeftBtn"));
    EXPECT_EQ(r.slots(), "RLM");
    EXPECT_TRUE(r.w.h.shown("RightBtn"));
    // The four-player card is not part of the row.
    EXPECT_EQ(r.w.h.position("OneOnFour").x, fourPlayers.x);
    EXPECT_EQ(r.w.h.position("OneOnFour").y, fourPlayers.y);
}

TEST(LudoLobbi, TheCardsShowTheServersCaptionsAndStartTheirModes) {
    World w;
    SecurePlayerPrefs::SetString("LUDO_ONLINE1ON1", "1 on 1");
    SecurePlayerPrefs::SetString("LUDO_ONLINE1ON4", "1 on 4");
    SecurePlayerPrefs::SetString("LUDO_FRIENDS", "Play with Friends");
    SecurePlayerPrefs::SetString("LUDO_OFFLINE_TEXT", "Practice");
    w.h.load("LobiScene");
    w.h.tap("LudoButton");
    EXPECT_EQ(w.h.text("online1On1"), "1 on 1");
    EXPECT_EQ(w.h.text("online1On4"), "1 on 4");
    EXPECT_EQ(w.h.text("friend"), "Play with Friends");
    EXPECT_EQ(w.h.text("offline"), "Practice");
    // A caption the server changes shows on the next visit to the panel.
    SecurePlayerPrefs::SetString("LUDO_FRIENDS", "Friends' table");
    w.h.tap("CloseLudo");
    w.h.tap("LudoButton");
    EXPECT_EQ(w.h.text("friend"), "Friends' table");

    // A card that slid to another slot still starts its own mode.
    w.h.tap("LeftBtn");
    w.h.seconds(1.2);
    w.h.tap("OneOnOne");
    EXPECT_EQ(GameConstantData::GameType, GameConstantData::OneToOne);
    EXPECT_TRUE(w.h.shown("CreatePrivateTablePanel"));
    w.h.back();
    w.h.tap("OneOnFour");
    EXPECT_EQ(GameConstantData::UserLimit, 4);
}

}  // namespace
