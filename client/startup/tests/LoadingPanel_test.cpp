/*
 * Tests the waiting overlay by moving the engine's clock by hand and reading the label, the dice
 * picture and the shared connection flag. Where the game type matters it is set before the overlay
 * is made, since Awake decides then whether the texts rotate. Connection changes go through
 * GameDelegate, where the overlay subscribes.
 */
#include "startup/LoadingPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/GameDelegate.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

// The overlay as the match screens carry it, on an otherwise empty screen.
LoadingPanel& showOverlay(World& w) {
    w.h.load("firstScene");
    auto* overlay = w.h.engine().instantiate("_startup/LoadingPanel");
    w.h.frames(1);
    return *overlay->controller<LoadingPanel>();
}

// The overlay's own label (the message pop-up has one by the same name).
std::string waitingText(LoadingPanel& panel) {
    return panel.msgText->text()->value;
}

const std::vector<std::string> kWaitingTexts = {
    "Waiting for opponent.", "Stay tuned while we connect you to another real player.",
    "Thanks for waiting, Your opponent will join you soon."};

TEST(LoadingPanel, WaitingTextsRotateEveryFiveSecondsOnlyAtOneOnOne) {
    struct Case {
        int gameType;
        bool rotates;
    };
    for (const Case& c :
         {Case{GameConstantData::OneToOne, true}, Case{GameConstantData::Practice, false},
          Case{GameConstantData::Private, false}}) {
        World w;
        GameConstantData::GameType = c.gameType;
        auto& panel = showOverlay(w);
        EXPECT_EQ(panel.message, kWaitingTexts);
        EXPECT_EQ(waitingText(panel), "");
        // 4.9 seconds stops just short of the first rotation; 0.2 more makes 5.1, just past it.
        w.h.seconds(4.9);
        EXPECT_EQ(waitingText(panel), "");
        w.h.seconds(0.2);
        const std::string shown = waitingText(panel);
        if (c.rotates) {
            EXPECT_NE(std::find(kWaitingTexts.begin(), kWaitingTexts.end(), shown),
                      kWaitingTexts.end());
        } else {
            EXPECT_EQ(shown, "") << c.gameType;
        }
    }
}

TEST(LoadingPanel, DiceRollWhileConnectedAndFreezeWithTheErrorTextWhenNot) {
    World w;
    GameConstantData::GameType = GameConstantData::OneToOne;
    auto& panel = showOverlay(w);
    // 300 rolls show each of the seven pictures (a face missing by chance: about 1 in 10^19),
    // and nothing else.
    std::set<std::string> faces;
    for (int i = 0; i < 300; ++i) {
        // The step matches the 0.05 second roll interval, so each pass sees about one new roll.
        w.h.seconds(0.05);
        faces.insert(w.h.sprite("diceLoading"));
    }
    const std::set<std::string> seven = {"Dices/Dice1", "Dices/Dice2", "Dices/Dice3", "Dices/Dice4",
                                         "Dices/Dice5", "Dices/Dice6", "Dices/Dice7"};
    EXPECT_EQ(faces, seven);
    for (const auto& f : seven) EXPECT_TRUE(w.h.engine().resources().hasSprite(f)) << f;

    GameDelegate::changeSocketConnection(false);
    w.h.frames(2);
    EXPECT_EQ(waitingText(panel), "Unable to Connect with server. Please Try again.");
    // Taken after the loss, so a further second without change, 20 roll intervals long, shows that
    // the dice stand still.
    const std::string frozen = w.h.sprite("diceLoading");
    w.h.seconds(1);
    EXPECT_EQ(w.h.sprite("diceLoading"), frozen);

    // Back online: the dice roll again; the error text stays until the next rotation.
    GameDelegate::changeSocketConnection(true);
    w.h.seconds(0.5);
    // About 16.5 seconds have passed by now (15 rolling, 1 frozen, 0.5 back online), so the next
    // rotation, at 20, has not yet replaced the text.
    EXPECT_EQ(waitingText(panel), "Unable to Connect with server. Please Try again.");
    std::set<std::string> after;
    for (int i = 0; i < 20; ++i) {
        w.h.seconds(0.05);
        after.insert(w.h.sprite("diceLoading"));
    }
    // Two different faces are enough to prove rolling; 20 equal ones by chance are about 1 in
    // 10^16.
    EXPECT_GT(after.size(), 1u);
}

TEST(LoadingPanel, ListensToTheConnectionOnlyWhileShown) {
    World w;
    auto& panel = showOverlay(w);
    panel.gameObject().setActive(false);
    GameDelegate::changeSocketConnection(false);
    // The loss was announced while the overlay was hidden and unsubscribed, so the flag keeps the
    // value Awake gave it.
    EXPECT_TRUE(LoadingPanel::serverConnected);
    panel.gameObject().setActive(true);
    GameDelegate::changeSocketConnection(false);
    EXPECT_FALSE(LoadingPanel::serverConnected);
}

}  // namespace
