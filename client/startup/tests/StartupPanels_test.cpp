/*
 * Checks two start-up panels on the real scenes. Each test loads firstScene, sets fields on the
 * GameManager instance, and only then loads LobiScene, so the panels it opens find those values
 * already in place.
 */
#include <gtest/gtest.h>

#include "startup/FeatureManagement.h"
#include "startup/NewVersionPopUp.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

TEST(FeatureManagement, FreePlayHidesTheFourMoneyButtonsEachTimeThePanelShows) {
    for (bool free : {false, true}) {
        World w;
        w.h.load("firstScene");
        GameManager::getInstance()->FreeGame = free;
        w.h.load("LobiScene");
        EXPECT_EQ(w.h.shown("AddCashbtn"), !free);  // the top bar holds it too
        // Activating the panel and running a frame comes before the checks, as shown() also needs
        // each button's parents to be active.
        w.h.object("MenuBarPanel").setActive(true);
        w.h.frames(1);
        for (const char* b : {"RedeemMenuBtn", "AddCashbtn", "RedeemBtn", "TransactionBtn"})
            EXPECT_EQ(w.h.shown(b), !free) << b << (free ? " in free play" : "");
    }
}

TEST(NewVersionPopUp, ShowsTheUpdateTextAndOpensTheDownloadLink) {
    World w;
    w.h.load("firstScene");
    GameManager::getInstance()->AppUpdateMessage = "Version 3.5 is out.";
    GameManager::getInstance()->downloadLink = "https://kelvora.example/download";
    w.h.load("LobiScene");
    w.h.object("newPopUP").setActive(true);
    w.h.frames(1);
    EXPECT_EQ(w.h.text("Message"), "Version 3.5 is out.");
    w.h.tap("UpdateButton");
    EXPECT_EQ(w.h.engine().device().openedURLs(),
              std::vector<std::string>{"https://kelvora.example/download"});
    EXPECT_TRUE(w.h.shown("newPopUP"));  // it has no close action of its own
    // call() goes to the Canvas's first controller, so this step depends on which controller comes
    // first there.
    w.h.object("Canvas").controllers().front()->call("closenewpopup");
    EXPECT_FALSE(w.h.shown("newPopUP"));
}

}  // namespace
