// The Snakes & Ladders friends' table panels, built from the templates the match screen
// uses, over the lobby screen (it brings the API channel whose pop-up says the toasts) with
// a stand-in room client: the invitation as it is shared, and a join by a wrong code.
#include <gtest/gtest.h>

#include "api/APIManager.h"
#include "core/GameConstant.h"
#include "core/PopUpScript.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/ChallengeFrnd.h"
#include "lobby/PrivateTableSnake.h"
#include "matchlink/MatchStatusText.h"
#include "matchlink/tests/FakeRoomClient.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "testing/ScreenTestKit.h"

namespace {

class SnakeTables : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RoomClient::setFactory([this] {
            auto c = std::make_unique<FakeRoomClient>();
            fake = c.get();
            return c;
        });
        SecurePlayerPrefs::SetString("PLAYER_NAME", "Asha");
        SecurePlayerPrefs::SetString("APP_DOWNLOAD_URL", "https://kelvora.example/app");
        w.h.load("LobiScene");
        auto& lib = w.h.engine().library();
        // What the match screen puts beside the panels: the quit dialog and the overlay.
        quit = w.h.engine().createObject("QuitGamePanel");
        quit->setActive(false);
        w.h.engine().createObject("Line1", quit)->addText();
        loading = w.h.engine().createObject("loadingPanel");
        lib.instantiate("_lobby/SnakeTableCode", nullptr)->setActive(false);
        lib.instantiate("_lobby/SnakeJoinTable", nullptr)->setActive(false);
        engine::RoomClient::initialize("snakes-key", "127.0.0.1", 8492);
        MatchStatusText::Message = "";
    }
    void TearDown() override {
        engine::RoomClient::shutdown();
        engine::RoomClient::setFactory(nullptr);
    }
    void show(const char* panel) {
        w.h.object(panel).setActive(true);
        w.h.frames(1);
    }
    std::vector<std::string> joins() const {
        std::vector<std::string> out;
        for (const auto& c : fake->callsOf("joinRoom")) out.push_back(c.first);
        return out;
    }
    void joinResult(int code) {
        fake->later([code](engine::RoomListener& l) { l.onJoinRoomDone(code, {"K7PQ2MZX"}); });
        w.h.frames(2);
    }
    // Taps a control of one panel (the lobby under it has controls of the same names).
    void tapIn(const char* panel, const char* control) {
        ASSERT_TRUE(w.h.engine().input().tap(w.h.object(panel).findDescendant(control))) << control;
        w.h.frames(1);
    }
    void closePopUp() { APIManager::getInstance()->PopUp->gameObject().setActive(false); }

    screentest::World w;
    FakeRoomClient* fake = nullptr;
    engine::GameObject* quit = nullptr;
    engine::GameObject* loading = nullptr;
};

TEST_F(SnakeTables, TheInvitationNamesSnakesAndLaddersTheFeeAndTheCodeExactly) {
    GameConstant::entryFee = 500;
    GameConstantData::entryFee = 50;  // the Ludo fee has no say
    show("CreatePrivateTatble");
    w.h.controller<PrivateTableSnake>("CreatePrivateTatble").onSendTableCode("K7PQ2MZX");
    tapIn("CreatePrivateTatble", "ShareButton");
    const auto& shares = w.h.engine().device().shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].subject, "Share");
    EXPECT_EQ(shares[0].text,
              "Your friend Asha have invited you to play Snake&Ladder in Rs.500 private room on "
              "Kelvora. Please enter this code K7PQ2MZX to join your friend at "
              "https://kelvora.example/app");

    tapIn("CreatePrivateTatble", "CloseButton");
    EXPECT_TRUE(quit->activeInHierarchy());
    EXPECT_EQ(quit->findDescendant("Line1")->text()->value, "Do you want to drop the Game?");
}

TEST_F(SnakeTables, AWrongCodeIsSaidAndTheRightOneJoins) {
    show("JoinGamePanel");
    EXPECT_FALSE(loading->activeInHierarchy());

    tapIn("JoinGamePanel", "JoinButton");
    EXPECT_EQ(w.popUp(), "Please enter table code.");
    EXPECT_TRUE(joins().empty());
    closePopUp();

    w.h.type("TableCodeInput", " WRONG234\n");
    tapIn("JoinGamePanel", "JoinButton");
    EXPECT_EQ(joins(), std::vector<std::string>{"WRONG234"});
    joinResult(2);
    EXPECT_EQ(w.popUp(), ChallengeFrnd::joinFailure(2));
    w.h.seconds(1.5);
    EXPECT_TRUE(w.h.shown("JoinGamePanel"));
    closePopUp();

    w.h.type("TableCodeInput", "K7PQ2MZX");
    tapIn("JoinGamePanel", "JoinButton");
    joinResult(0);
    EXPECT_EQ(joins().back(), "K7PQ2MZX");
    EXPECT_EQ(w.popUp(), "");
    w.h.seconds(1.1);
    EXPECT_FALSE(w.h.shown("JoinGamePanel"));
    EXPECT_TRUE(loading->activeInHierarchy());
    EXPECT_EQ(MatchStatusText::Message, "Waiting for opponent");

    show("JoinGamePanel");
    tapIn("JoinGamePanel", "CloseBtn");
    EXPECT_TRUE(quit->activeInHierarchy());
}

}  // namespace
