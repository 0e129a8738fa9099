// The Snakes & Ladders lobby on the real lobby screen: the coming-soon cover, the sliding
// card row, the mode actions and the stake panel.
#include <gtest/gtest.h>

#include "core/GameConstant.h"
#include "lobby/CreatePrivate.h"
#include "lobby/SnakeLobbi.h"
#include "lobby/SnakeLobi.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

// In ascending order, which openStakes() keeps, so its result can be compared directly with the
// lists in the test tables.
const std::vector<std::string> kAll{"50", "100", "250", "500", "1000", "2000"};

// The lobby with the server's Snakes & Ladders switch, tier switches and captions stored
// as a refresh stores them.
struct SnakeLobby {
    World w;
    SnakeLobi* modes = nullptr;
    SnakeLobbi* row = nullptr;
    CreatePrivate* stakes = nullptr;

    // status becomes the game's switch, and tiers holds one digit each for the classic, gold and
    // prime stakes, in that order. "010" stores "0", "1", "0" and so opens just 250 and 500. At
    // least three characters are needed, because they are read by index.
    explicit SnakeLobby(int status = 1, const char* tiers = "111",
                        const std::string& coins = "5000",
                        const std::string& message = "Tables open at 10 am.") {
        const char* keys[] = {"SNAKE_GAME", "SNAKE_GOLD", "SNAKE_PRIME_GAME"};
        for (int i = 0; i < 3; ++i) SecurePlayerPrefs::SetString(keys[i], std::string(1, tiers[i]));
        SecurePlayerPrefs::SetString("SNAKE_TEXT", "Snakes classic");
        SecurePlayerPrefs::SetString("SNAKE_GOLD_TEXT", "Snakes gold");
        SecurePlayerPrefs::SetString("SNAKE_PRIME_TEXT", "Snakes prime");
        SecurePlayerPrefs::SetString("SNAKE_ONLINE", "Play a stranger");
        SecurePlayerPrefs::SetString("SNAKE_FRIENDS", "Play a friend");
        SecurePlayerPrefs::SetString("SNAKE_OFFLINE_TEXT", "Practice for free");
        SecurePlayerPrefs::SetString("PLAYER_COIN", coins);
        w.h.load("LobiScene");
        // Written after the scene has loaded but before the tap, because opening the panel is the
        // moment the switch is read.
        GameManager::getInstance()->SnakeComing = status;
        GameManager::getInstance()->Snakemessage = message;
        w.h.tap("SnakeButton");
        // Two controllers sit on the same panel: one runs the mode actions, the other moves the
        // cards. The stake panel is looked up here while still closed.
        modes = &w.h.controller<SnakeLobi>("SnakePanel");
        row = &w.h.controller<SnakeLobbi>("SnakePanel");
        stakes = &w.h.controller<CreatePrivate>("SnakeStakePanel");
    }
    // Runs a mode action by its name without tapping a card, which also reaches actions that no
    // card in the row offers. A failed ASSERT_TRUE leaves this helper alone, and the calling test
    // goes on.
    void run(const char* action) {
        ASSERT_TRUE(modes->call(action)) << action;
        w.h.frames(1);
    }
    // A stake counts as open when its button can take a tap.
    std::vector<std::string> openStakes() const {
        std::vector<std::string> out;
        for (const std::string& s : kAll)
            if (w.h.interactable("SnakeStake" + s)) out.push_back(s);
        return out;
    }
    std::string text(engine::GameObject* o) const { return screen::textOf(o); }
    std::string pref(const char* key) const { return SecurePlayerPrefs::GetString(key); }
    // One character per dot, in the order of Indicator: "*.." means the first dot is selected.
    // More than one selected dot would show up as well.
    std::string selectedDots() const {
        std::string out;
        for (auto* dot : row->Indicator)
            out += dot->image()->sprite == "images/new/selected" ? '*' : '.';
        return out;
    }
};

TEST(SnakeLobby, TheServersSwitchCoversTheLobbyEveryTimeItIsOpened) {
    // Zero alone closes the game; 2 and -1 leave it open just as 1 does.
    const std::pair<int, bool> cases[] = {{0, true}, {1, false}, {2, false}, {-1, false}};
    for (auto [status, covered] : cases) {
        SCOPED_TRACE(status);
        SnakeLobby l(status);
        EXPECT_EQ(l.w.h.shown("SnakeComingBtn"), covered);
        l.w.h.tap("CloseSnakes");
        l.w.h.tap("SnakeButton");
        EXPECT_EQ(l.w.h.shown("SnakeComingBtn"), covered);
        // The cover takes the taps meant for the cards and says why the game is closed.
        l.w.h.engine().input().tapAt(l.w.h.worldPosition("SnakeOneOnOne"));
        l.w.h.frames(1);
        // The tap went to a position and not to a named object, so whatever lies on top received
        // it. With the cover up, the card underneath must not open the stake panel.
        EXPECT_EQ(l.w.h.shown("SnakeStakePanel"), !covered);
        if (!covered) continue;
        l.w.h.tap("SnakeComingBtn");
        EXPECT_EQ(l.w.toast(), "Tables open at 10 am.");
    }
}

TEST(SnakeLobby, TheSwitchComesBackOnWhileTheLobbyIsClosed) {
    // An empty message from the server makes the cover fall back to a text of its own.
    SnakeLobby l(0, "111", "5000", "");
    l.w.h.tap("SnakeComingBtn");
    EXPECT_EQ(l.w.toast(), "Snakes & Ladders is coming soon.");
    l.w.h.tap("CloseSnakes");
    // Changed while the panel is closed, so the next opening has to read the switch afresh instead
    // of keeping the earlier cover.
    GameManager::getInstance()->SnakeComing = 1;
    l.w.h.tap("SnakeButton");
    EXPECT_FALSE(l.w.h.shown("SnakeComingBtn"));
}

TEST(SnakeLobby, TheCardRowSlidesOneCardOutAndTheNextInWithTheDotsFollowing) {
    SnakeLobby l;
    EXPECT_EQ(l.text(l.row->online), "Play a stranger");
    EXPECT_EQ(l.text(l.row->friend_), "Play a friend");
    EXPECT_EQ(l.text(l.row->offline), "Practice for free");
    const auto at = [&](engine::GameObject* o) { return o->transform.position; };
    // The three slots are copied before the first slide and serve as fixed points for the
    // comparisons below.
    const engine::Vec2 left = at(l.row->Left), mid = at(l.row->Mid), right = at(l.row->Rignt);
    EXPECT_EQ(l.row->middleCard(), l.row->OneOnOne);
    EXPECT_EQ(at(l.row->OneOnOne), mid);
    // Both waiting cards start stacked on the right slot; the left one is empty until a card has
    // slid out to it.
    EXPECT_EQ(at(l.row->friends), right);
    EXPECT_EQ(at(l.row->practice), right);
    EXPECT_EQ(l.selectedDots(), "*..");

    struct Step {
        const char* arrow;
        // A pointer to member, resolved on this lobby's row by l.row->*s.middle, lets the table
        // name the expected card.
        engine::GameObject* SnakeLobbi::*middle;
        const char* dots;
    };
    // The left arrow goes from one-on-one to friends, to practice and round again. The right press
    // at the end starts from one-on-one and also brings in friends: there the arrow changes the
    // direction of travel, not the next card.
    const Step steps[] = {
        {"SnakeLeftArrow", &SnakeLobbi::friends, ".*."},
        {"SnakeLeftArrow", &SnakeLobbi::practice, "..*"},
        {"SnakeLeftArrow", &SnakeLobbi::OneOnOne, "*.."},
        {"SnakeRightArrow", &SnakeLobbi::friends, ".*."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.arrow + std::string(" ") + s.dots);
        // Read before the tap, because middleCard() names the entering card as soon as the arrow
        // is pressed, long before it arrives.
        engine::GameObject* leaving = l.row->middleCard();
        engine::GameObject* entering = l.row->*s.middle;
        engine::GameObject* still = nullptr;
        for (auto* card : {l.row->OneOnOne, l.row->friends, l.row->practice})
            if (card != leaving && card != entering) still = card;
        const engine::Vec2 stillAt = at(still);
        const bool toLeft = std::string(s.arrow) == "SnakeLeftArrow";
        l.w.h.tap(s.arrow);
        // The entering card starts on the far side at once; the third card does not move.
        EXPECT_EQ(l.row->middleCard(), entering);
        EXPECT_EQ(l.selectedDots(), s.dots);
        // Both arrows are off during the slide, so a second press cannot start from cards that are
        // still between slots.
        EXPECT_FALSE(l.w.h.interactable("SnakeLeftArrow"));
        EXPECT_FALSE(l.w.h.interactable("SnakeRightArrow"));
        l.w.h.seconds(0.5);
        EXPECT_NE(at(entering), mid);  // gliding
        l.w.h.seconds(0.5);
        // The leaving card ends on the side the arrow names, and the entering one comes from the
        // opposite side. A full second has passed here, so the cards have arrived while the arrows
        // still wait.
        EXPECT_EQ(at(leaving), toLeft ? left : right);
        EXPECT_EQ(at(entering), mid);
        EXPECT_EQ(at(still), stillAt);
        EXPECT_FALSE(l.w.h.interactable("SnakeLeftArrow"));  // back only after 1.05 s
        l.w.h.seconds(0.05);
        EXPECT_TRUE(l.w.h.interactable("SnakeLeftArrow"));
        EXPECT_TRUE(l.w.h.interactable("SnakeRightArrow"));
    }
}

TEST(SnakeLobby, ModeActionsWriteTheSnakesAndLaddersMatchSelection) {
    struct Case {
        const char* card;  // tapped card, or a mode action run directly
        const char* privateTableType;
        const char* gameType;
        int mode;
        int userLimit;
        const char* title;  // nullptr: no stake panel
    };
    // A row without a title expects no stake panel. The four-player action is such a row, yet it
    // still writes the table type, game type and seat count.
    const Case cases[] = {
        {"SnakeOneOnOne", "ghjghg", "PUBLIC", GameConstant::OneToOne, 2, "One on one"},
        {"SnakeFriends", "CREATE_TABLE", "PRIVATE", GameConstant::Private, 2, "Play With Friends"},
        {"ChallengeFB", "CREATE_TABLE", "PRIVATE", GameConstant::Private, 2, "Play With Friends"},
        {"one_on_Four", "CREATE_TABLE", "PUBLIC", GameConstant::OneToFour, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        SnakeLobby l;
        // A four-player choice before must not seat four at a friends' table.
        GameConstant::UserLimit = 4;
        // rfind at position 0 is a prefix test: names that begin with "Snake" are cards to tap,
        // the others are actions run by name.
        if (std::string(c.card).rfind("Snake", 0) == 0) {
            // Brings the wanted card to the middle. SnakeOneOnOne needs no press and SnakeFriends
            // needs one; three presses would lead back to the start, hence the bound. Each wait of
            // 1.1 seconds outlasts the 1.05 for which the arrows are off.
            for (int i = 0; i < 3 && l.row->middleCard() != &l.w.h.object(c.card); ++i) {
                l.w.h.tap("SnakeLeftArrow");
                l.w.h.seconds(1.1);
            }
            l.w.h.tap(c.card);
        } else {
            l.run(c.card);
        }
        EXPECT_EQ(l.pref("PRIVATE_TABLE_TYPE"), c.privateTableType);
        EXPECT_EQ(l.pref("GAME_TYPE"), c.gameType);
        EXPECT_EQ(GameConstant::GameType, c.mode);
        EXPECT_EQ(GameConstant::UserLimit, c.userLimit);
        EXPECT_EQ(l.w.h.shown("SnakeStakePanel"), c.title != nullptr);
        EXPECT_FALSE(l.w.h.shown("CreatePrivateTablePanel"));  // never the Ludo panel
        if (c.title) EXPECT_EQ(l.text(l.stakes->Title), c.title);
    }
}

TEST(SnakeLobby, PracticeIsAFreeTwoSeatTableAgainstTheComputer) {
    SnakeLobby l;
    // Left over from an earlier paid table, so the zeros below prove that practice resets both
    // amounts.
    GameConstant::entryFee = 50;
    GameConstant::winingAmount = 90;
    l.run("PracticeGame");
    EXPECT_EQ(GameConstant::GameType, GameConstant::Practice);
    EXPECT_EQ(GameConstant::UserLimit, 2);
    EXPECT_EQ(GameConstant::entryFee, 0);
    EXPECT_EQ(GameConstant::winingAmount, 0);
    EXPECT_TRUE(l.modes->computerPlayer);
    EXPECT_EQ(l.pref("OFFLINE"), "OFFLINE");
    EXPECT_EQ(l.pref("PRIVATE_TABLE_TYPE"), "ghjghg");
    // The loading of the match is seen through its scene name in the log.
    EXPECT_TRUE(l.w.h.log().contains("SnakeGame"));
}

TEST(SnakeStakePanel, OpensTheSnakesTiersAndPricesEveryTableForTwo) {
    struct Case {
        const char* mode;
        const char* tiers;
        std::vector<std::string> open;
        const char* stake;
        const char* invest;
        const char* earn;
    };
    // Two seats pay in and nine tenths are paid out: 50 * 2 * 9 / 10 = 90. A one-on-one table
    // obeys the tier switches, so "100" leaves 50 and 100, while the friends' modes offer every
    // stake even with "000".
    const Case cases[] = {
        {"one_on_one", "111", kAll, "50", "Invest:50", "Earn:90"},
        {"one_on_one", "100", {"50", "100"}, "100", "Invest:100", "Earn:180"},
        {"one_on_one", "010", {"250", "500"}, "500", "Invest:500", "Earn:900"},
        {"one_on_one", "000", {}, "50", "Invest:0", "Earn:0"},
        {"PlayWithFrnds", "000", kAll, "1000", "Invest:1000", "Earn:1800"},
        {"ChallengeFB", "001", kAll, "2000", "Invest:2000", "Earn:3600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.tiers + " " + c.stake);
        SnakeLobby l(1, c.tiers);
        l.stakes->Earning = true;  // a Ludo four-player flag has no say here
        l.run(c.mode);
        EXPECT_EQ(l.openStakes(), c.open);
        // tryTap, because the stake may be closed. With "000" the tap on 50 has no effect and both
        // amounts stay 0.
        l.w.h.tryTap(std::string("SnakeStake") + c.stake);
        EXPECT_EQ(l.text(l.stakes->Invest), c.invest);
        EXPECT_EQ(l.text(l.stakes->Earn), c.earn);
    }
}

TEST(SnakeStakePanel, PublicAndFriendsTablesShowTheirOwnTexts) {
    SnakeLobby l;
    l.run("one_on_one");
    EXPECT_EQ(l.w.h.sprite("SnakeTableImage"), "images/1-On-1");
    EXPECT_EQ(l.text(l.stakes->snakeText), "Snakes classic");
    EXPECT_EQ(l.text(l.stakes->snakeGoldText), "Snakes gold");
    EXPECT_EQ(l.text(l.stakes->snakePrimeText), "Snakes prime");
    EXPECT_EQ(l.text(l.stakes->midTitle),
              "Play Snake&Ladder with Real Players \n*Select Amount and Press Play Now");
    EXPECT_FALSE(l.w.h.shown("SnakeBottomPanel"));

    l.w.h.back();  // the back key closes the stake panel first and clears the choice
    EXPECT_FALSE(l.w.h.shown("SnakeStakePanel"));
    EXPECT_TRUE(l.w.h.shown("SnakePanel"));
    EXPECT_EQ(l.pref("GAME_TYPE"), "");

    // The same panel opens a second time, so the picture and captions of the public table must all
    // be replaced.
    l.run("PlayWithFrnds");
    EXPECT_EQ(l.w.h.sprite("SnakeTableImage"), "images/play-with-friends");
    for (auto* caption : {l.stakes->snakeText, l.stakes->snakeGoldText, l.stakes->snakePrimeText})
        EXPECT_EQ(l.text(caption), "Select Table");
    EXPECT_EQ(l.text(l.stakes->midTitle),
              "Play Snake&Ladder with Friends \n*Select Amount and Press Play Now");
    EXPECT_TRUE(l.w.h.shown("SnakeBottomPanel"));

    l.w.h.tap("SnakeCloseStake");
    // Stored before the action runs. With it the table type becomes CHALLENGE_FRIEND, where the
    // same action without it gives CREATE_TABLE, and the bottom panel with the join button stays
    // hidden.
    SecurePlayerPrefs::SetString("CHALLENGE_FRIEND", "CHALLENGE_FRIEND");
    l.run("ChallengeFB");
    EXPECT_FALSE(l.w.h.shown("SnakeBottomPanel"));
    EXPECT_EQ(l.pref("PRIVATE_TABLE_TYPE"), "CHALLENGE_FRIEND");
}

TEST(SnakeStakePanel, PlayChecksTheStakeAndTheWalletThenOpensTheSnakesTable) {
    struct Case {
        const char* coins;
        const char* stake;  // nullptr: none chosen
        const char* toast;  // nullptr: the match loads
    };
    // A wallet of 99 is one short of 100, while exactly 100 is enough. The first row has coins but
    // no stake, so it is the missing choice that gets reported.
    const Case cases[] = {
        {"500", nullptr, "Please select bet amount."},
        {"99", "100", "You do not have sufficient coin."},
        {"100", "100", nullptr},
        {"5000", "2000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coins) + " " + (c.stake ? c.stake : "-"));
        SnakeLobby l(1, "111", c.coins);
        // 7 matches no stake, so any write to either setting shows. The Ludo one must keep it
        // throughout, the other until a match really starts.
        GameConstantData::entryFee = GameConstant::entryFee = 7;
        l.run("one_on_one");
        if (c.stake) l.w.h.tap(std::string("SnakeStake") + c.stake);
        l.w.h.tap("SnakePlayNow");
        l.w.h.frames(2);
        EXPECT_EQ(GameConstantData::entryFee, 7);  // the Ludo settings are left alone
        if (c.toast) {
            EXPECT_EQ(l.w.popUp(), c.toast);  // through the API channel's pop-up
            EXPECT_FALSE(l.w.h.log().contains("SnakeGame"));
            EXPECT_EQ(GameConstant::entryFee, 7);
        } else {
            EXPECT_TRUE(l.w.h.log().contains("SnakeGame"));
            const int stake = std::stoi(c.stake);
            EXPECT_EQ(GameConstant::entryFee, stake);
            // Worked out left to right in whole numbers: 100 * 2 * 9 / 10 = 180. Dividing first
            // would give 0 for 9 / 10.
            EXPECT_EQ(GameConstant::winingAmount, stake * 2 * 9 / 10);
        }
    }
}

TEST(SnakeStakePanel, JoiningAFriendsTableSkipsTheWalletCheck) {
    // An empty wallet with a stake of 500 would be refused by the play button; the join button
    // lets it through and still records the stake as the entry fee.
    SnakeLobby l(1, "111", "0");
    l.run("PlayWithFrnds");
    l.w.h.tap("SnakeStake500");
    l.w.h.tap("SnakeJoinTableButton");
    l.w.h.frames(2);
    EXPECT_EQ(l.pref("PRIVATE_TABLE_TYPE"), "JOIN_TABLE");
    EXPECT_EQ(GameConstant::entryFee, 500);
    EXPECT_EQ(GameConstant::UserLimit, 2);
    EXPECT_TRUE(l.w.h.log().contains("SnakeGame"));
}

}  // namespace
