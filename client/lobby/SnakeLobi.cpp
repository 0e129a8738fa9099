/*
 * Turns a tap on a game mode into the match selection, held in GameConstant values and preference
 * strings. Modes played for a stake write their selection first and then call openStakePanel,
 * because a stake panel reads GAME_TYPE while it fills itself. Practice skips the stakes and loads
 * the match scene directly. Awake clears choices left from before, and OnEnable refreshes the
 * coming-soon cover from the session.
 */
#include "lobby/SnakeLobi.h"

#include "api/GameManager.h"
#include "core/GameConstant.h"
#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/StakePanel.h"
#include "matchlink/MatchStatusText.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

SnakeLobi::SnakeLobi() {
    action("one_on_one", [this] { one_on_one(); });
    action("PlayWithFrnds", [this] { PlayWithFrnds(); });
    action("ChallengeFB", [this] { ChallengeFB(); });
    action("PracticeGame", [this] { PracticeGame(); });
    action("one_on_Four", [this] { one_on_Four(); });
    action("SnakeCome", [this] { SnakeCome(); });
    action("Back", [this] { Back(); });
    needs({"CreatePrivateTablePanel", "ComingBtn"});
}

void SnakeLobi::Awake() {
    CreatePrivateTablePanel = ref("CreatePrivateTablePanel");
    ComingBtn = ref("ComingBtn");
    screen::setShown(ComingBtn, false);
    screen::setShown(CreatePrivateTablePanel, false);
    computerPlayer = false;
    // The Snakes & Ladders lobby starts with no private table or challenge chosen.
    for (const char* key : {"FACEBOOK_FRIEND", "CREATE_TABLE", "CHALLENGE_FRIEND",
                            "PRIVATE_TABLE_TYPE", "OFFLINE", "ROOM_ID"})
        SecurePlayerPrefs::SetString(key, "");
    MatchStatusText::Message = "";
    MatchStatusText::Message1 = "";
}

void SnakeLobi::OnEnable() {
    getTimeValidation();
}

// Without a session the last known values stay. At first that is 0, so the cover is shown until a
// session brings another value.
void SnakeLobi::getTimeValidation() {
    if (GameManager* session = GameManager::getInstance()) {
        SnakeComing = session->SnakeComing;
        Snakemessage = session->Snakemessage;
    }
    SnakeComingSoon(SnakeComing);
    computerPlayer = false;
}

void SnakeLobi::SnakeComingSoon(std::int32_t flag) {
    screen::setShown(ComingBtn, flag == 0);
}

void SnakeLobi::SnakeCome() {
    // Before the first refresh there is no message from the server yet: an empty pop-up
    // would say nothing.
    GameConstantData::showToast(
        &gameObject(), Snakemessage.empty() ? "Snakes & Ladders is coming soon." : Snakemessage);
}

// Finds the panel's logic through the StakePanel interface, so its concrete class can change
// without touching this code. The panel is shown before it is filled, and the first matching
// controller ends the search.
void SnakeLobi::openStakePanel(const std::string& title) {
    screen::setShown(CreatePrivateTablePanel, true);
    if (!CreatePrivateTablePanel) return;
    for (auto& c : CreatePrivateTablePanel->controllers()) {
        if (auto* panel = dynamic_cast<StakePanel*>(c.get())) {
            panel->ShowPopup(title);
            return;
        }
    }
}

void SnakeLobi::one_on_one() {
    // Replaces a CREATE_TABLE left by an earlier friends' choice.
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "ghjghg");
    GameConstant::GameType = GameConstant::OneToOne;
    GameConstant::UserLimit = 2;
    // Needed before the panel opens: for PUBLIC, a StakeChooser opens just the tiers whose switch
    // is "1".
    SecurePlayerPrefs::SetString("GAME_TYPE", "PUBLIC");
    openStakePanel("One on one");
}

void SnakeLobi::PlayWithFrnds() {
    // A friends' table seats two, whatever mode was chosen before.
    GameConstant::GameType = GameConstant::Private;
    GameConstant::UserLimit = 2;
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CREATE_TABLE");
    SecurePlayerPrefs::SetString("GAME_TYPE", "PRIVATE");
    openStakePanel("Play With Friends");
}

// The same selection as PlayWithFrnds plus the FACEBOOK_FRIEND mark, which stays set until the
// next Awake of this lobby clears it.
void SnakeLobi::ChallengeFB() {
    GameConstant::GameType = GameConstant::Private;
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CREATE_TABLE");
    GameConstant::UserLimit = 2;
    SecurePlayerPrefs::SetString("FACEBOOK_FRIEND", "FACEBOOK_FRIEND");
    SecurePlayerPrefs::SetString("GAME_TYPE", "PRIVATE");
    openStakePanel("Play With Friends");
}

void SnakeLobi::PracticeGame() {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "ghjghg");
    // Practice is free: the prize here and the fee below are zeroed so that amounts from an
    // earlier stake do not carry over.
    GameConstant::winingAmount = 0;
    GameConstant::UserLimit = 2;
    GameConstant::entryFee = 0;
    GameConstant::GameType = GameConstant::Practice;
    SecurePlayerPrefs::SetString("OFFLINE", "OFFLINE");
    computerPlayer = true;
    // Comes last, when the whole selection is written.
    engine().loadScene("SnakeGame");
}

void SnakeLobi::one_on_Four() {
    // Snakes & Ladders has no four-player table yet: the choice is written, nothing opens.
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "ghjghg");
    GameConstant::GameType = GameConstant::OneToFour;
    GameConstant::UserLimit = 4;
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CREATE_TABLE");
    SecurePlayerPrefs::SetString("GAME_TYPE", "PUBLIC");
}

void SnakeLobi::Back() {
    engine().loadScene("LobiScene");
}
