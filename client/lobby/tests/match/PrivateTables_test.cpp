// The friends' table panels on the real match screen: the creator's code panel shows the
// room's id and shares the invitation, the friend's join panel joins by the typed code and
// says so when a code finds no table; the price dialog takes a short player back.
#include <gtest/gtest.h>

#include "core/GameConstant.h"
#include "lobby/ChallengeFrnd.h"
#include "lobby/LobbyControllers.h"
#include "lobby/PrivateTable.h"
#include "ludo/tests/LudoTableFixture.h"

namespace {

// Sets up a private Ludo match but leaves PRIVATE_TABLE_TYPE to each test, which must store it
// before open(), since it decides between the creator's and the friend's panel.
class PrivateTables : public LudoTable {
  protected:
    void SetUp() override {
        LudoTable::SetUp();
        // The panels under test belong to lobby controllers, so these have to be registered before
        // a test calls open().
        registerLobbyControllers(engine::ControllerRegistry::global());
        GameConstantData::GameType = GameConstantData::Private;
        SecurePlayerPrefs::SetString("GAME_TYPE", "PRIVATE");
        SecurePlayerPrefs::SetString("APP_DOWNLOAD_URL", "https://kelvora.example/app");
    }
    // Gives the text of the first short-lived pop-up that has a msgText label, or an empty string
    // when there is none. Long-lived pop-ups are passed over so that their text is not taken for a
    // toast.
    std::string toast() {
        for (auto* o : h.engine().findAllWithTag("PopUp"))
            if (o->longLived())
                continue;
            else if (auto* label = o->findDescendant("msgText"); label && label->text())
                return label->text()->value;
        return "";
    }
    // Lists the room codes in the order they were asked for, so back() is the latest attempt and
    // an empty list means the room server was not asked at all.
    std::vector<std::string> joins() const {
        std::vector<std::string> out;
        for (const auto& c : fake->callsOf("joinRoom")) out.push_back(c.first);
        return out;
    }
    std::string quitQuestion() {
        return h.object("QuitGamePanel").findDescendant("Line1")->text()->value;
    }
    // Queues the room server's answer and runs two frames for it to arrive. Code 0 means joined,
    // while the tests use 2 for a refusal. The room named in the answer is the same whatever code
    // was typed.
    void joinResult(int code) {
        fake->later([code](engine::RoomListener& l) { l.onJoinRoomDone(code, {"K7PQ2MZX"}); });
        h.frames(2);
    }
};

TEST(Invitation, QuotesTheFeeTheCodeAndTheLinkExactly) {
    EXPECT_EQ(PrivateTable::invitation("Asha", 500, "K7PQ2MZX", "https://kelvora.example/app"),
              "Your friend Asha have invited you to play Ludo in Rs.500 private room on Kelvora. "
              "Please enter this code K7PQ2MZX to join your friend at "
              "https://kelvora.example/app");
}

TEST(TableCode, PastedBlanksAndLineEndsAroundItAreTrimmed) {
    // Only the ends are trimmed: a blank inside "K7PQ 2MZX" stays, as the code is not to be
    // repaired. Input made of blanks alone becomes empty, the same as nothing typed.
    const std::pair<const char*, const char*> cases[] = {
        {"K7PQ2MZX", "K7PQ2MZX"},
        {"  K7PQ2MZX\n", "K7PQ2MZX"},
        {"\tK7PQ2MZX \r\n", "K7PQ2MZX"},
        {"K7PQ 2MZX", "K7PQ 2MZX"},
        {" \n ", ""},
        {"", ""},
    };
    for (auto [typed, code] : cases) EXPECT_EQ(ChallengeFrnd::trimmedCode(typed), code) << typed;
}

TEST_F(PrivateTables, TheCreatorSeesTheCodeSharesItAndMayLeave) {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CREATE_TABLE");
    // The fee is held in two places, and both get 500 so that they agree when the invitation
    // quotes it.
    GameConstantData::entryFee = GameConstant::entryFee = 500;
    open();
    EXPECT_EQ(h.object("loadingPanel").findDescendant("msgText")->text()->value,
              "creating room please wait... ");
    // Announces the room's code, the moment at which the loading panel has to give way to the code
    // panel.
    GameDelegate::showSendTableCode("K7PQ2MZX");
    h.frames(1);
    ASSERT_TRUE(h.shown("CreatePrivateTatble"));
    EXPECT_FALSE(h.shown("loadingPanel"));
    EXPECT_EQ(h.text("TableCode"), "K7PQ2MZX");

    h.tap("ShareButton");
    const auto& shares = h.engine().device().shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].subject, "Share");
    // The wording itself is pinned by the Invitation test; here it matters that the panel passes
    // the stored name, fee, code and link.
    EXPECT_EQ(shares[0].text,
              PrivateTable::invitation("asha", 500, "K7PQ2MZX", "https://kelvora.example/app"));

    h.tap("CloseButton");
    EXPECT_TRUE(h.shown("QuitGamePanel"));
    EXPECT_EQ(quitQuestion(), "Do you want to drop the Game?");
}

TEST_F(PrivateTables, TheFriendJoinsByTheTypedCodeAndAWrongCodeIsSaid) {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "JOIN_TABLE");
    open();
    ASSERT_TRUE(h.shown("JoinGamePanel"));
    EXPECT_FALSE(h.shown("loadingPanel"));

    // With nothing typed the tap must end in a message, before any join is sent.
    h.tap("JoinButton");
    EXPECT_EQ(toast(), "Please enter table code.");
    EXPECT_TRUE(joins().empty());

    h.type("TableCodeInput", "  WRONG234 \n");
    h.tap("JoinButton");
    EXPECT_EQ(joins(), std::vector<std::string>{"WRONG234"});
    joinResult(2);
    EXPECT_EQ(toast(), ChallengeFrnd::joinFailure(2));
    // Waits longer than the 1.1 seconds given to the successful join below, so a panel that also
    // closed after a failure would be noticed.
    h.seconds(1.5);
    EXPECT_TRUE(h.shown("JoinGamePanel"));

    h.type("TableCodeInput", "K7PQ2MZX\n");
    h.tap("JoinButton");
    joinResult(0);
    EXPECT_EQ(joins().back(), "K7PQ2MZX");
    EXPECT_EQ(fake->callsOf("subscribeRoom").size(), 1u);  // the link goes on as for any room
    // The join panel does not have to vanish at once; it has 1.1 seconds to hand over to the
    // loading panel.
    h.seconds(1.1);
    EXPECT_FALSE(h.shown("JoinGamePanel"));
    EXPECT_TRUE(h.shown("loadingPanel"));
    EXPECT_EQ(MatchStatusText::Message, "Waiting for opponent");
}

TEST_F(PrivateTables, LeavingTheJoinPanelAsksFirst) {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "JOIN_TABLE");
    open();
    h.tap("CloseBtn");
    EXPECT_TRUE(h.shown("QuitGamePanel"));
    EXPECT_EQ(quitQuestion(), "Do you want to drop the Game?");
    // Answering no must bring the player back to the join panel, not to an empty table.
    h.tap("QuitNo");
    EXPECT_TRUE(h.shown("JoinGamePanel"));
}

// A friend's table can cost more than the joiner holds: the server names the price and
// the dialog takes the player back to the lobby, telling the room server first.
TEST_F(PrivateTables, APriceAboveTheWalletShowsThePriceDialogWhichLeaves) {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "JOIN_TABLE");
    SecurePlayerPrefs::SetString("PLAYER_COIN", "100");
    open();
    says({{"TAG", "ROOM_PRICE"}, {"PLAYER_ID", "30"}, {"VALUE", "500"}});
    h.frames(1);
    EXPECT_FALSE(h.shown("CoinValidationPanel"));  // another player's price
    // The wallet holds 100, so a price of 100 is still affordable; only a price above it, such as
    // the 500 below, opens the dialog.
    says({{"TAG", "ROOM_PRICE"}, {"PLAYER_ID", "17"}, {"VALUE", "100"}});
    h.frames(1);
    EXPECT_FALSE(h.shown("CoinValidationPanel"));  // exactly covered
    says({{"TAG", "ROOM_PRICE"}, {"PLAYER_ID", "17"}, {"VALUE", "500"}});
    h.frames(1);
    ASSERT_TRUE(h.shown("CoinValidationPanel"));
    h.tap("CoinLobbyButton");
    h.frames(2);
    ASSERT_FALSE(fake == nullptr);
    // Other messages may have been sent as well, so the whole list is searched for one that
    // contains LEAVE_GAME.
    EXPECT_NE(std::find_if(
                  fake->chats.begin(), fake->chats.end(),
                  [](const std::string& c) { return c.find("LEAVE_GAME") != std::string::npos; }),
              fake->chats.end());
    EXPECT_EQ(fake->callsOf("disconnect").size(), 1u);
    EXPECT_EQ(h.engine().activeScene(), "LobiScene");
}

}  // namespace
