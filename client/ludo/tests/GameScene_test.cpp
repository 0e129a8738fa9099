// The match controller: opening views per table type, the overlay, the price check, the
// result, the status line and the back key.
#include "ludo/GameScene.h"

#include "ludo/tests/LudoTableFixture.h"

// The view depends on two preferences, not on the type alone. The two "ghjghg" rows differ only in
// the friend key, and the row that carries one waits for a friend while the other searches for an
// opponent. Both keys are written for each row, so no row inherits the friend key of the row
// before it.
TEST_F(LudoTable, TheScreenOpensWithTheViewOfItsTableType) {
    struct Case {
        std::string type, friendKey;
        bool overlay, joinPanel;
        std::string text;
    } cases[] = {
        {"CREATE_TABLE", "", true, false, "creating room please wait... "},
        {"JOIN_TABLE", "", false, true, ""},
        {"CHALLENGE_FRIEND", "", true, false, "Waiting for your friend to join table..."},
        {"ghjghg", "FACEBOOK_FRIEND", true, false, "Waiting for your friend to join table..."},
        {"FB_FRIEND_ONLINE", "", true, false, "Waiting for your friend to join table..."},
        {"ghjghg", "", true, false, "Searching opponent please wait..."},
    };
    for (const auto& c : cases) {
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", c.type);
        SecurePlayerPrefs::SetString("FACEBOOK_FRIEND", c.friendKey);
        // The load comes after both preferences are written, because the view is chosen while the
        // screen opens and no message follows to correct it.
        h.load("GameScene");
        EXPECT_EQ(h.shown("loadingPanel"), c.overlay) << c.type;
        EXPECT_EQ(h.shown("JoinGamePanel"), c.joinPanel) << c.type;
        // The JOIN_TABLE row opens its own panel instead of the overlay, so there is no message
        // text to compare.
        if (c.overlay) {
            EXPECT_EQ(textAt("loadingPanel/msgText"), c.text) << c.type;
        }
        for (const char* hidden :
             {"WinnerPanel", "QuitGamePanel", "drawGame", "CoinValidationPanel",
              "CreatePrivateTatble", "Opponent0", "Opponent1", "Opponent2"})
            EXPECT_FALSE(h.shown(hidden)) << c.type << ": " << hidden;
        EXPECT_TRUE(h.engine().device().keepAwake());
    }
}

// The wallet is the fixture's PLAYER_COIN of 250. A price of 100 fits and leaves the validation
// panel closed, while 500 exceeds it and opens the panel.
TEST_F(LudoTable, ThePriceIsCheckedAgainstTheWalletAndTheDealRemovesTheOverlay) {
    open();
    says({{"TAG", "ROOM_PRICE"}, {"PLAYER_ID", "17"}, {"VALUE", "100"}});
    EXPECT_FALSE(h.shown("CoinValidationPanel"));
    // 500 is more than the local player holds, so only the PLAYER_ID comparison can keep the panel
    // closed here.
    says({{"TAG", "ROOM_PRICE"}, {"PLAYER_ID", "30"}, {"VALUE", "500"}});
    EXPECT_FALSE(h.shown("CoinValidationPanel")) << "another player's price";
    says({{"TAG", "ROOM_PRICE"}, {"PLAYER_ID", "17"}, {"VALUE", "bad"}});
    EXPECT_FALSE(h.shown("CoinValidationPanel"));
    // VALUE is a JSON number this time and a string in the messages above; both forms have to be
    // accepted. The overlay stays up beside the panel, since it is START_DEAL that takes it down.
    says({{"TAG", "ROOM_PRICE"}, {"PLAYER_ID", "17"}, {"VALUE", 500}});
    EXPECT_TRUE(h.shown("CoinValidationPanel"));
    EXPECT_TRUE(h.shown("loadingPanel"));
    says({{"TAG", "START_DEAL"}});
    EXPECT_FALSE(h.shown("loadingPanel"));
}

TEST_F(LudoTable, TheResultShowsTheWinnerTheOthersAndCelebratesOnlyTheLocalWinner) {
    open();
    seat(1, {{"30", 3}});
    says({{"TAG", "WINNER_PLAYER"}, {"RESULT", nlohmann::json::array()}});
    EXPECT_FALSE(h.shown("WinnerPanel")) << "an empty result shows nothing";
    says({{"TAG", "WINNER_PLAYER"},
          {"VALUE", "90"},
          {"RESULT",
           {{{"PLAYER_ID", "17"}, {"POSITION", "1"}, {"DISPLAY_NAME", "Asha"}},
            {{"PLAYER_ID", "30"}, {"POSITION", "2"}, {"DISPLAY_NAME", "Ravi"}}}}});
    EXPECT_TRUE(h.shown("WinnerPanel"));
    EXPECT_TRUE(h.shown("WinText"));
    EXPECT_EQ(h.text("WinnerName"), "Asha");
    EXPECT_EQ(h.text("WinAmount"), "90");
    // Two results give one row: the player in position 1 goes to WinnerName and is left out of the
    // Container list.
    ASSERT_EQ(h.object("Container").children().size(), 1u);
    EXPECT_EQ(h.object("Container").children()[0]->findDescendant("Name")->text()->value, "Ravi");
    EXPECT_TRUE(h.shown("WinnerAnimation")) << "the local player placed first";
    h.seconds(0.1);
    // The celebration is switched off by hand, so that if it is visible after the second result,
    // that result must have started it.
    h.object("WinnerAnimation").setActive(false);

    // The same two players swap places, so player 17 is now in the list but in second position.
    // Being present in RESULT must not be enough to celebrate.
    says({{"TAG", "WINNER_PLAYER"},
          {"VALUE", "0"},
          {"RESULT",
           {{{"PLAYER_ID", "30"}, {"POSITION", "1"}, {"DISPLAY_NAME", "Ravi"}},
            {{"PLAYER_ID", "17"}, {"POSITION", "2"}, {"DISPLAY_NAME", "Asha"}}}}});
    EXPECT_FALSE(h.shown("WinText"));
    EXPECT_FALSE(h.shown("WinnerAnimation")) << "listed last is not a win";
}

TEST_F(LudoTable, AnotherPlayersGotiHomeIsCelebratedForThreeSecondsTheLocalOneIsNot) {
    open();
    seat(1, {{"30", 3}});
    // The message carries the same id in PLAYER and PLAYER_ID, and FROM_POSITION holds the goti's
    // number, not a place on the track.
    auto home = [](const std::string& id) {
        return nlohmann::json{
            {"TAG", "GOTI_WIN"}, {"PLAYER", id}, {"PLAYER_ID", id}, {"FROM_POSITION", "2"}};
    };
    says(home("17"));
    EXPECT_FALSE(h.shown("GotiWinAnimation"));
    EXPECT_EQ(events.claps, 0);
    says(home("30"));
    EXPECT_TRUE(h.shown("GotiWinAnimation"));
    EXPECT_EQ(events.claps, 1);
    // 3.1 seconds is just past the three-second display, so the animation must have ended by its
    // own timer.
    h.seconds(3.1);
    EXPECT_FALSE(h.shown("GotiWinAnimation"));
}

TEST_F(LudoTable, BackKeyClosesThePanelOnTopThenAsksThenLeaves) {
    open();
    // The panels are activated directly, because only the order in which the back key closes them
    // matters here. The first press takes the chat and leaves the emoji panel for the second.
    h.object("ChatPanel").setActive(true);
    h.object("ClosePanel").setActive(true);
    h.object("EmojiPanel").setActive(true);
    h.back();
    EXPECT_FALSE(h.shown("ChatPanel"));
    EXPECT_TRUE(h.shown("EmojiPanel")) << "one panel per press";
    h.back();
    EXPECT_FALSE(h.shown("EmojiPanel"));
    EXPECT_TRUE(fake->callsOf("disconnect").empty());

    // START_DEAL puts the match in progress; from then on a back press with no other panel open
    // raises the quit question instead of disconnecting.
    says({{"TAG", "START_DEAL"}});
    h.back();
    EXPECT_TRUE(h.shown("QuitGamePanel")) << "a running match asks first";
    EXPECT_TRUE(fake->callsOf("disconnect").empty());

    // The quit question from the previous press has not been answered when the result arrives. The
    // next press must still leave, and the empty disconnect lists checked earlier prove that the
    // single call belongs to it.
    says({{"TAG", "WINNER_PLAYER"},
          {"VALUE", "90"},
          {"RESULT", {{{"PLAYER_ID", "30"}, {"POSITION", "1"}, {"DISPLAY_NAME", "Ravi"}}}}});
    h.back();
    EXPECT_EQ(fake->callsOf("disconnect").size(), 1u) << "after the result it leaves at once";
}

TEST_F(LudoTable, OfflineTheStatusLineShowsEmpty) {
    open();
    EXPECT_FALSE(h.shown("MessageText"));
    h.engine().device().setNetworkReachable(false);
    // The loss of the network is picked up by the running frames, not by the setter, so frames
    // must pass before the line is visible.
    h.frames(2);
    EXPECT_TRUE(h.shown("MessageText"));
    EXPECT_EQ(h.text("MessageText"), "");
}

TEST_F(LudoTable, TheTopBarShowsTheTablesPrice) {
    // A known fee is shown as its number, and a practice table shows "Free" instead of 0. A fee of
    // 0 on a joined private table must not read as free.
    struct Case {
        int gameType, fee;
        std::string type, shown;
    } cases[] = {
        {GameConstantData::OneToOne, 100, "ghjghg", "100"},
        {GameConstantData::OneToFour, 2000, "ghjghg", "2000"},
        {GameConstantData::Private, 250, "CREATE_TABLE", "250"},
        {GameConstantData::Practice, 0, "ghjghg", "Free"},
        {GameConstantData::Private, 0, "JOIN_TABLE", ""},  // the friend's fee is not known
    };
    for (const auto& c : cases) {
        // The game type, fee and table type are all set before the load, as the bar is filled when
        // the screen opens. The fixture's TearDown resets the match settings, so these static
        // values do not reach the next test.
        GameConstantData::GameType = c.gameType;
        GameConstantData::entryFee = c.fee;
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", c.type);
        h.load("GameScene");
        EXPECT_EQ(textAt("Coin"), c.shown) << c.type << " " << c.fee;
    }
}
