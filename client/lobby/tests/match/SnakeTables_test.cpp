// The Snakes & Ladders friends' table panels on the real match screen: the creator shares
// an invitation that names Snakes & Ladders, the friend joins by the typed code and hears
// of a wrong one in the API channel's pop-up.
#include <gtest/gtest.h>

#include "api/APIManager.h"
#include "core/GameConstantData.h"
#include "core/PopUpScript.h"
#include "lobby/ChallengeFrnd.h"
#include "snakes/tests/SnakeTable.h"

namespace {

// Sets up a private Snakes & Ladders match. Each test stores PRIVATE_TABLE_TYPE and any fee first
// and then calls load(), so the screen starts with them.
class SnakeTables : public SnakeTable {
  protected:
    void SetUp() override {
        SnakeTable::SetUp();
        GameConstant::GameType = GameConstant::Private;
        SecurePlayerPrefs::SetString("GAME_TYPE", "PRIVATE");
        SecurePlayerPrefs::SetString("APP_DOWNLOAD_URL", "https://kelvora.example/app");
    }
    // The scene gets 1.1 seconds to start, after which the room client must exist, because joins()
    // and joinResult() use it without a check.
    void load() {
        h.load("SnakeGame");
        h.seconds(1.1);
        ASSERT_NE(fake, nullptr);
    }
    // A missing and a hidden pop-up both give an empty string, so comparing with "" means that no
    // message is showing.
    std::string popUp() const {
        auto* p = APIManager::getInstance()->PopUp;
        return p && p->gameObject().activeInHierarchy() ? p->text() : "";
    }
    // The pop-up is shared through APIManager and keeps its text while shown. The tests close it
    // between steps so that a later check cannot read the earlier message.
    void closePopUp() { APIManager::getInstance()->PopUp->gameObject().setActive(false); }
    std::vector<std::string> joins() const {
        std::vector<std::string> out;
        for (const auto& c : fake->callsOf("joinRoom")) out.push_back(c.first);
        return out;
    }
    void joinResult(int code) {
        fake->later([code](engine::RoomListener& l) { l.onJoinRoomDone(code, {"K7PQ2MZX"}); });
        h.frames(2);
    }
    std::string quitQuestion() {
        return h.object("QuitGamePanel").findDescendant("Line1")->text()->value;
    }
};

TEST_F(SnakeTables, TheInvitationNamesSnakesAndLaddersTheFeeAndTheCodeExactly) {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CREATE_TABLE");
    // The two fees differ on purpose: an invitation quoting Rs.50 would show that the wrong one
    // was read.
    GameConstant::entryFee = 500;
    GameConstantData::entryFee = 50;  // the Ludo fee has no say
    load();
    GameDelegate::showSendTableCode("K7PQ2MZX");
    h.frames(1);
    ASSERT_TRUE(h.shown("CreatePrivateTatble"));
    h.tap("ShareButton");
    const auto& shares = h.engine().device().shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].subject, "Share");
    // The text is written out in full so that any change in wording, game name or fee fails here.
    EXPECT_EQ(shares[0].text,
              "Your friend asha have invited you to play Snake&Ladder in Rs.500 private room on "
              "Kelvora. Please enter this code K7PQ2MZX to join your friend at "
              "https://kelvora.example/app");

    h.tap("CloseButton");
    EXPECT_TRUE(h.shown("QuitGamePanel"));
    EXPECT_EQ(quitQuestion(), "Do you want to drop the Game?");
}

TEST_F(SnakeTables, AWrongCodeIsSaidAndTheRightOneJoins) {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "JOIN_TABLE");
    load();
    ASSERT_TRUE(h.shown("JoinGamePanel"));
    EXPECT_FALSE(h.shown("loadingPanel"));

    h.tap("JoinButton");
    EXPECT_EQ(popUp(), "Please enter table code.");
    EXPECT_TRUE(joins().empty());
    closePopUp();

    h.type("TableCodeInput", " WRONG234\n");
    h.tap("JoinButton");
    // The blank and the line end typed around the code must not reach the room server.
    EXPECT_EQ(joins(), std::vector<std::string>{"WRONG234"});
    joinResult(2);
    EXPECT_EQ(popUp(), ChallengeFrnd::joinFailure(2));
    // This outlasts the 1.1 seconds in which a good join closes the panel, so it proves that the
    // refusal keeps it open.
    h.seconds(1.5);
    EXPECT_TRUE(h.shown("JoinGamePanel"));
    closePopUp();

    h.type("TableCodeInput", "K7PQ2MZX");
    h.tap("JoinButton");
    joinResult(0);
    EXPECT_EQ(joins().back(), "K7PQ2MZX");
    // A successful join says nothing; this holds only because the refusal's pop-up was closed
    // before.
    EXPECT_EQ(popUp(), "");
    h.seconds(1.1);
    EXPECT_FALSE(h.shown("JoinGamePanel"));
    EXPECT_TRUE(h.shown("loadingPanel"));
    EXPECT_EQ(MatchStatusText::Message, "Waiting for opponent");
}

}  // namespace
