/*
 * Runs the lobby controller in its real scene and checks what it leaves behind for the match:
 * preference keys, GameConstantData and the stake panel's title and Earning flag. The fixture
 * loads the first scene, lets a test change the session, and only then loads the lobby, which
 * reads the session as it starts. Further tests cover the order in which back closes panels, the
 * start-up notice, links from the server and the game panels.
 */
#include "lobby/LobiScript.h"

#include <gtest/gtest.h>

#include "lobby/CreatePrivateTable.h"
#include "matchlink/MatchStatusText.h"
#include "platform/ScreenHelpers.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

// The lobby after a session load, with the session's texts set as a test wants them.
struct Lobby {
    World w;
    CreatePrivateTable* stake = nullptr;

    // The callback runs between the two scene loads: the session object exists by then, and the
    // lobby has not yet read it.
    explicit Lobby(const std::function<void(GameManager&)>& session = {}) {
        w.h.load("firstScene");
        if (session) session(*GameManager::getInstance());
        visit();
    }
    // Also used for a second visit. Each load builds the lobby anew, so the stake pointer has to
    // be fetched again.
    void visit() {
        w.h.load("LobiScene");
        stake = &w.h.controller<CreatePrivateTable>("CreatePrivateTablePanel");
    }
    std::string pref(const char* key) const { return SecurePlayerPrefs::GetString(key); }
};

TEST(LobiScript, ModeActionsWriteTheMatchSelection) {
    struct Case {
        const char* action;
        const char* privateTableType;
        const char* gameType;
        int mode;
        int userLimit;
        const char* title;
        bool earning;
    };
    const Case cases[] = {
        {"one_on_one", "ghjghg", "PUBLIC", GameConstantData::OneToOne, 2, "One on one", false},
        {"one_on_Four", "ghjghg", "PUBLIC", GameConstantData::OneToFour, 4, "One on four", true},
        {"PlayWithFrnds", "CREATE_TABLE", "PRIVATE", GameConstantData::Private, 2,
         "Play With Friends", false},
    };
    for (const Case& c : cases) {
        Lobby l;
        // Starts from the opposite value, so a mode that leaves the flag untouched fails.
        l.stake->Earning = !c.earning;
        // Called by its name rather than as a method, which also proves that the action is
        // registered.
        ASSERT_TRUE(l.w.h.object("Canvas").controller<LobiScript>()->call(c.action));
        EXPECT_EQ(l.pref("PRIVATE_TABLE_TYPE"), c.privateTableType) << c.action;
        EXPECT_EQ(l.pref("GAME_TYPE"), c.gameType) << c.action;
        EXPECT_EQ(GameConstantData::GameType, c.mode) << c.action;
        EXPECT_EQ(GameConstantData::UserLimit, c.userLimit) << c.action;
        EXPECT_TRUE(l.w.h.shown("CreatePrivateTablePanel")) << c.action;
        EXPECT_EQ(screen::textOf(l.stake->Title), c.title) << c.action;
        EXPECT_EQ(l.stake->Earning, c.earning) << c.action;
    }
}

// A friends' room has two seats: four players chosen before must not carry over.
TEST(LobiScript, FriendsAfterFourPlayersSeatTwo) {
    Lobby l;
    l.w.h.tap("LudoButton");
    // Leaves four seats and Earning set, both of which the friends button has to undo.
    l.w.h.tap("OneOnFour");
    l.w.h.back();  // close the stake panel again
    l.w.h.tap("friends");
    EXPECT_EQ(GameConstantData::UserLimit, 2);
    EXPECT_EQ(GameConstantData::GameType, GameConstantData::Private);
    EXPECT_FALSE(l.stake->Earning);
}

TEST(LobiScript, AChallengeSetsTwoSeatsAndTheTwoSeatPrize) {
    Lobby l;
    // A leftover from a four-player table; if it stayed, the prize would count four stakes for a
    // room of two.
    l.stake->Earning = true;
    l.w.h.object("Canvas").controller<LobiScript>()->ChallengeFB();
    EXPECT_EQ(GameConstantData::UserLimit, 2);
    EXPECT_EQ(GameConstantData::GameType, GameConstantData::Private);
    // This key holds its own name as a mark that the table is for a challenge.
    EXPECT_EQ(l.pref("FACEBOOK_FRIEND"), "FACEBOOK_FRIEND");
    EXPECT_EQ(l.pref("PRIVATE_TABLE_TYPE"), "CREATE_TABLE");
    EXPECT_EQ(l.pref("GAME_TYPE"), "PRIVATE");
    EXPECT_EQ(screen::textOf(l.stake->Title), "Play With Friends");
    EXPECT_FALSE(l.stake->Earning);
}

TEST(LobiScript, PracticeSetsAFreeTwoSeatTableAndLoadsTheMatch) {
    Lobby l;
    // Amounts left from a paid table, so the zeros below must have been written by the practice
    // button.
    GameConstantData::entryFee = 50;
    GameConstantData::winingAmount = 90;
    l.w.h.tap("LudoButton");
    l.w.h.tap("practice");
    EXPECT_EQ(GameConstantData::GameType, GameConstantData::Practice);
    EXPECT_EQ(GameConstantData::UserLimit, 2);
    EXPECT_EQ(GameConstantData::entryFee, 0);
    EXPECT_EQ(GameConstantData::winingAmount, 0);
    EXPECT_EQ(l.pref("OFFLINE"), "OFFLINE");
    EXPECT_EQ(l.pref("PRIVATE_TABLE_TYPE"), "ghjghg");
    // The selection is complete as soon as the tap returns; the scene follows a frame later.
    l.w.h.frames(1);
    EXPECT_EQ(l.w.h.scene(), "GameScene");
}

TEST(LobiScript, EveryVisitClearsThePrivateTableAndChallengeKeys) {
    // A bare World instead of the Lobby fixture, because the leftovers must be in place before the
    // lobby loads.
    World w;
    MatchStatusText::Message = "Waiting for opponent ";
    MatchStatusText::Message1 = "Server not responding. try again";
    for (const char* key : {"FACEBOOK_FRIEND", "CREATE_TABLE", "CHALLENGE_FRIEND",
                            "PRIVATE_TABLE_TYPE", "OFFLINE", "ROOM_ID"})
        SecurePlayerPrefs::SetString(key, "left over");
    w.h.load("LobiScene");
    for (const char* key : {"FACEBOOK_FRIEND", "CREATE_TABLE", "CHALLENGE_FRIEND",
                            "PRIVATE_TABLE_TYPE", "OFFLINE", "ROOM_ID"})
        EXPECT_EQ(SecurePlayerPrefs::GetString(key), "") << key;
    // The texts of an earlier match's status are cleared as well, so they cannot show up in the
    // next one.
    EXPECT_EQ(MatchStatusText::Message, "");
    EXPECT_EQ(MatchStatusText::Message1, "");
}

TEST(LobiScript, BackClosesTheTopmostPanelInOrderElseOffersToQuit) {
    struct Case {
        std::vector<const char*> open;
        std::vector<const char*> closed;  // after one back press
        std::vector<const char*> stillOpen;
    };
    // Each row opens several panels and presses back once. Only the first in the lobby's own order
    // may close, together with the ClosePanel behind it where there is one: the leader board goes
    // before the profile, and the profile before the settings.
    const Case cases[] = {
        {{"MenuBarPanel", "ClosePanel"}, {"MenuBarPanel", "ClosePanel"}, {}},
        {{"LeaderBoard", "ClosePanel", "profilePanel"},
         {"LeaderBoard", "ClosePanel"},
         {"profilePanel"}},
        {{"profilePanel", "SettingPanel"}, {"profilePanel"}, {"SettingPanel"}},
        {{"FrndReachOnlinePanel", "ClosePanel", "InformationPanel"},
         {"FrndReachOnlinePanel", "ClosePanel"},
         {"InformationPanel"}},
        {{"ChangePasswordPanel", "InformationPanel"},
         {"ChangePasswordPanel"},
         {"InformationPanel"}},
    };
    for (const Case& c : cases) {
        Lobby l;
        for (const char* p : c.open) l.w.h.object(p).setActive(true);
        l.w.h.back();
        for (const char* p : c.closed) EXPECT_FALSE(l.w.h.shown(p)) << p;
        for (const char* p : c.stillOpen) EXPECT_TRUE(l.w.h.shown(p)) << p;
        // Quitting is offered only when there was no panel to close.
        EXPECT_FALSE(l.w.h.shown("QuitApplication")) << c.open[0];
    }
}

TEST(LobiScript, BackClosesTheStakePanelAndClearsTheGameType) {
    Lobby l;
    l.w.h.tap("LudoButton");
    l.w.h.tap("OneOnOne");
    EXPECT_EQ(l.pref("GAME_TYPE"), "PUBLIC");
    // The presses peel off one layer at a time: first the stake panel, then the game panel, and
    // the third finds nothing open and offers to quit.
    l.w.h.back();
    EXPECT_FALSE(l.w.h.shown("CreatePrivateTablePanel"));
    // Cleared along with the panel, so an abandoned choice does not remain as the game type.
    EXPECT_EQ(l.pref("GAME_TYPE"), "");
    EXPECT_FALSE(l.w.h.shown("QuitApplication"));
    EXPECT_TRUE(l.w.h.shown("LudoPanel"));
    l.w.h.back();  // then the game panel, back to the lobby
    EXPECT_FALSE(l.w.h.shown("LudoPanel"));
    EXPECT_FALSE(l.w.h.shown("QuitApplication"));
    l.w.h.back();
    EXPECT_TRUE(l.w.h.shown("QuitApplication"));
    l.w.h.tap("NoButton");
    EXPECT_FALSE(l.w.h.shown("QuitApplication"));
}

TEST(LobiScript, TheStartUpNoticeShowsOncePerLaunch) {
    Lobby l([](GameManager& s) { s.Notice = true; });
    EXPECT_TRUE(l.w.h.shown("MessagePanelStartUp"));
    // MESSAGE_H is 1 while the notice is still due and 0 once it has been shown.
    EXPECT_EQ(SecurePlayerPrefs::GetInt("MESSAGE_H"), 0);
    l.w.h.tap("CloseNotice");
    EXPECT_FALSE(l.w.h.shown("MessagePanelStartUp"));
    // The second visit finds the switch already at 0, so the notice stays away for the rest of the
    // launch.
    l.visit();
    EXPECT_FALSE(l.w.h.shown("MessagePanelStartUp"));
}

// A visit without a notice must not use up the switch, or a notice that is set later in the same
// launch would be missed.
TEST(LobiScript, ANoticeFlagThatIsClearLeavesTheSwitchForLater) {
    Lobby l([](GameManager& s) { s.Notice = false; });
    EXPECT_FALSE(l.w.h.shown("MessagePanelStartUp"));
    EXPECT_EQ(SecurePlayerPrefs::GetInt("MESSAGE_H"), 1);
}

TEST(LobiScript, ShowsTheServersTextsAndKeepsItsLinks) {
    Lobby l([](GameManager& s) {
        s.welcomeMessage = "Welcome, Asha";
        s.LudoTime = "9 am to 11 pm";
        s.SnakeTime = "10 am to 10 pm";
        s.youtube = "https://video.example/kelvora";
    });
    EXPECT_EQ(l.w.h.text("welcomeMessage"), "Welcome, Asha");
    EXPECT_EQ(l.w.h.text("LudoTime"), "9 am to 11 pm");
    EXPECT_EQ(l.w.h.text("SnakeTime"), "10 am to 10 pm");
    EXPECT_EQ(l.pref("YOUTUBE"), "https://video.example/kelvora");
    // This session names no advertisement, so its picture stays hidden.
    EXPECT_FALSE(l.w.h.shown("adImage"));
    l.w.h.tap("YoutubeButton");
    EXPECT_EQ(l.w.h.engine().device().openedURLs(),
              std::vector<std::string>{"https://video.example/kelvora"});
}

TEST(LobiScript, EmptyLinksMakeTheirButtonsDoNothing) {
    Lobby l;
    l.w.h.tap("YoutubeButton");
    // Called directly, because the picture that would be tapped is hidden when there is no
    // advertisement.
    l.w.h.object("Canvas").controller<LobiScript>()->clickonAd();
    EXPECT_TRUE(l.w.h.engine().device().openedURLs().empty());
}

// Links travel in the clear over http: only https opens, plain http only on this machine.
TEST(LobiScript, OnlyWebAddressesFromTheServerAreOpened) {
    struct Case {
        const char* link;
        bool opened;
    };
    // The fourth row has a host that merely begins with the local address, so a plain prefix
    // comparison would wrongly let it through. The last three rows use schemes that are not web
    // addresses at all.
    for (const Case& c :
         {Case{"https://video.example/k", true}, Case{"http://127.0.0.1/ad", true},
          Case{"http://video.example/k", false}, Case{"http://127.0.0.1.example.com/ad", false},
          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
          Case{"intent://scan/#Intent;end", false}}) {
        Lobby l([&](GameManager& s) { s.youtube = c.link; });
        l.w.h.tap("YoutubeButton");
        auto& lobby = *l.w.h.object("Canvas").controller<LobiScript>();
        // The video link arrives through the session, while this one is written straight into the
        // controller, so each handler has to check its link when it is used.
        lobby.adURL = c.link;
        lobby.clickonAd();
        const auto opened = l.w.h.engine().device().openedURLs();
        // The same link is tried through both handlers: an accepted one opens twice and a refused
        // one never. A count of 1 would mean that the two follow different rules.
        EXPECT_EQ(opened.size(), c.opened ? 2u : 0u) << c.link;
    }
}

TEST(MidPanel, OpensTheGamePanelsAndTheirXLeadsBack) {
    struct Case {
        const char* open;
        const char* panel;
        const char* x;
    };
    for (const Case& c : {Case{"LudoButton", "LudoPanel", "CloseLudo"},
                          Case{"SnakeButton", "SnakePanel", "CloseSnakes"}}) {
        Lobby l;
        EXPECT_FALSE(l.w.h.shown(c.panel));
        l.w.h.tap(c.open);
        EXPECT_TRUE(l.w.h.shown(c.panel));
        l.w.h.tap(c.x);
        EXPECT_FALSE(l.w.h.shown(c.panel)) << c.x;
        // This text in the log would mean that the button is wired to an action nobody registered,
        // which a tap alone would not reveal.
        EXPECT_FALSE(l.w.h.log().contains("No operation")) << c.x;
        // Opened a second time to show that the panel can come back after its X, and that the back
        // key closes it too instead of offering to quit.
        l.w.h.tap(c.open);
        l.w.h.back();
        EXPECT_FALSE(l.w.h.shown(c.panel)) << "back from " << c.panel;
        EXPECT_FALSE(l.w.h.shown("QuitApplication")) << "back from " << c.panel;
    }
}

}  // namespace
