/*
 * Runs the lobby screen. Awake finds the panels, hides those that must start closed and clears the
 * choices of the last visit; OnEnable fills in the session's texts, advertisement and notice. The
 * mode actions record the chosen game in GameConstantData and SecurePlayerPrefs and then open the
 * stake panel, except practice, which loads the match screen at once. Update handles the back key,
 * closing open panels in a fixed order before it offers to quit.
 */
#include "lobby/LobiScript.h"

#include "api/GameManager.h"
#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/PictureDownload.h"
#include "lobby/StakePanel.h"
#include "matchlink/MatchStatusText.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

using screen::isShown;
using screen::setShown;

LobiScript::LobiScript() {
    action("one_on_one", [this] { one_on_one(); });
    action("one_on_Four", [this] { one_on_Four(); });
    action("PlayWithFrnds", [this] { PlayWithFrnds(); });
    action("PracticeGame", [this] { PracticeGame(); });
    action("ChallengeFB", [this] { ChallengeFB(); });
    action("youtubeAction", [this] { youtubeAction(); });
    action("clickonAd", [this] { clickonAd(); });
    action("CloseMessagePanel", [this] { CloseMessagePanel(); });
    action("HidePopUp", [this] { HidePopUp(); });
    action("ClosePanelAction", [this] { ClosePanelAction(); });
    action("closenewpopup", [this] { closenewpopup(); });
    action("loadedLeaderBoard", [this] { loadedLeaderBoard(); });
    action("RewardHistoryScene", [this] { RewardHistoryScene(); });
    action("OfferPageScene", [this] { OfferPageScene(); });
}

LobiScript::~LobiScript() = default;

void LobiScript::Awake() {
    needs({"CreatePrivateTablePanel",
           "QuitApplication",
           "MenuBarPanel",
           "profilePanel",
           "redeemCoinPanel",
           "SettingPanel",
           "BuyCoinPanel",
           "InviteFacebookPanel",
           "ErrorMsgPanel",
           "TransactionPanel",
           "FrndReachOnlinePanel",
           "ChangePasswordPanel",
           "GameHistoryPanel",
           "TopBarInfoPanel",
           "InformationPanel",
           "ClosePanel",
           "newPopUP",
           "MessagePanelStartUp",
           "welcomeMessage",
           "LudoTime",
           "SnakeTime",
           "adImage",
           "LeaderBoard",
           "RewardHistory",
           "OfferList"});
    CreatePrivateTablePanel = ref("CreatePrivateTablePanel");
    QuitApplication = ref("QuitApplication");
    MenuBarPanel = ref("MenuBarPanel");
    profilePanel = ref("profilePanel");
    redeemCoinPanel = ref("redeemCoinPanel");
    SettingPanel = ref("SettingPanel");
    BuyCoinPanel = ref("BuyCoinPanel");
    InviteFacebookPanel = ref("InviteFacebookPanel");
    ErrorMsgPanel = ref("ErrorMsgPanel");
    TransactionPanel = ref("TransactionPanel");
    FrndReachOnlinePanel = ref("FrndReachOnlinePanel");
    ChangePasswordPanel = ref("ChangePasswordPanel");
    GameHistoryPanel = ref("GameHistoryPanel");
    TopBarInfoPanel = ref("TopBarInfoPanel");
    InformationPanel = ref("InformationPanel");
    // LudoPanel, SnakePanel and SnakeStakePanel are not in the needs list above, just as
    // BottomScript leaves out its optional panel.
    LudoPanel = ref("LudoPanel");
    SnakePanel = ref("SnakePanel");
    SnakeStakePanel = ref("SnakeStakePanel");
    ClosePanel = ref("ClosePanel");
    newPopUP = ref("newPopUP");
    MessagePanelStartUp = ref("MessagePanelStartUp");
    welcomeMessage = ref("welcomeMessage");
    LudoTime = ref("LudoTime");
    SnakeTime = ref("SnakeTime");
    adImage = ref("adImage");
    LeaderBoard = ref("LeaderBoard");
    RewardHistory = ref("RewardHistory");
    OfferList = ref("OfferList");
    // loadImageAds does nothing without this object, so the advertisement depends on Awake having
    // run before OnEnable.
    downloads_ = std::make_unique<PictureDownload>(engine());

    // The game panels, SnakeStakePanel, LeaderBoard, RewardHistory, OfferList and newPopUP are not
    // in this list; Awake leaves them as the scene has them.
    for (engine::GameObject* p :
         {CreatePrivateTablePanel, QuitApplication, GameHistoryPanel, MenuBarPanel, BuyCoinPanel,
          profilePanel, redeemCoinPanel, SettingPanel, InviteFacebookPanel, ErrorMsgPanel,
          TransactionPanel, ChangePasswordPanel, FrndReachOnlinePanel, ClosePanel, TopBarInfoPanel,
          InformationPanel})
        setShown(p, false);
    // Every visit starts with no private table or challenge chosen.
    for (const char* key : {"FACEBOOK_FRIEND", "CREATE_TABLE", "CHALLENGE_FRIEND",
                            "PRIVATE_TABLE_TYPE", "OFFLINE", "ROOM_ID"})
        SecurePlayerPrefs::SetString(key, "");
    // The match screens' waiting texts start empty for the next match.
    MatchStatusText::Message = "";
    MatchStatusText::Message1 = "";
}

void LobiScript::OnEnable() {
    // The advertisement stays hidden until loadImageAds has a picture to put in it.
    setShown(adImage, false);
    setShown(MessagePanelStartUp, false);
    getTimeValidation();
    GameManager* session = GameManager::getInstance();
    if (session && !session->adImageURL.empty()) {
        adURL = session->adURL;
        loadImageAds(session->adImageURL);
    } else {
        setShown(adImage, false);
    }
    if (SecurePlayerPrefs::GetInt("MESSAGE_H") == 1) {
        if (session && session->Notice) {
            // The request in MESSAGE_H is used up only when the notice is really shown; with no
            // session or no notice it stays 1 and is tried again at the next OnEnable.
            SecurePlayerPrefs::SetInt("MESSAGE_H", 0);
            setShown(MessagePanelStartUp, true);
        }
    } else {
        setShown(MessagePanelStartUp, false);
    }
    // Written even when there is no session, so youtubeAction then finds an empty link and opens
    // nothing instead of an address from an earlier session.
    SecurePlayerPrefs::SetString("YOUTUBE", session ? session->youtube : std::string());
}

void LobiScript::OnDestroy() {
    downloads_.reset();
}

void LobiScript::getTimeValidation() {
    GameManager* session = GameManager::getInstance();
    // Without a session the three labels keep the texts they have.
    if (!session) return;
    screen::setText(welcomeMessage, session->welcomeMessage);
    screen::setText(LudoTime, session->LudoTime);
    screen::setText(SnakeTime, session->SnakeTime);
}

void LobiScript::loadImageAds(const std::string& url) {
    if (!downloads_) return;
    downloads_->fetch(url, [this](const std::string& sprite) {
        if (!adImage) return;
        // An empty name means no picture arrived, so the advertisement is hidden rather than shown
        // blank.
        if (sprite.empty()) {
            setShown(adImage, false);
            return;
        }
        if (!adImage->image()) adImage->addImage();
        adImage->image()->sprite = sprite;
        // Shown last, once the sprite is in place.
        setShown(adImage, true);
    });
}

// Opens the shared stake panel for the chosen mode. The panel object can carry several
// controllers, so the dynamic_cast picks out the first one that is a StakePanel and the loop ends
// there. The earning flag decides how many stakes CreatePrivateTable counts in a prize: four when
// true, two when false.
void LobiScript::openStakePanel(const std::string& title, bool earning) {
    setShown(CreatePrivateTablePanel, true);
    if (!CreatePrivateTablePanel) return;
    for (auto& c : CreatePrivateTablePanel->controllers()) {
        if (auto* panel = dynamic_cast<StakePanel*>(c.get())) {
            panel->ShowPopup(title);
            panel->Earning = earning;
            return;
        }
    }
}

void LobiScript::one_on_one() {
    // Replaces a CREATE_TABLE value that PlayWithFrnds or ChallengeFB may have stored earlier in
    // the same visit.
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "ghjghg");
    GameConstantData::GameType = GameConstantData::OneToOne;
    GameConstantData::UserLimit = 2;
    SecurePlayerPrefs::SetString("GAME_TYPE", "PUBLIC");
    openStakePanel("One on one", false);
}

void LobiScript::one_on_Four() {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "ghjghg");
    GameConstantData::GameType = GameConstantData::OneToFour;
    GameConstantData::UserLimit = 4;
    SecurePlayerPrefs::SetString("GAME_TYPE", "PUBLIC");
    // Earning must be true here to agree with the UserLimit of 4: the prize is then priced for
    // four seats.
    openStakePanel("One on four", true);
}

void LobiScript::PlayWithFrnds() {
    // A friends' table seats two, whatever mode was chosen before.
    GameConstantData::GameType = GameConstantData::Private;
    GameConstantData::UserLimit = 2;
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CREATE_TABLE");
    SecurePlayerPrefs::SetString("GAME_TYPE", "PRIVATE");
    openStakePanel("Play With Friends", false);
}

// Practice has no stake panel to set a price, so the fee and prize are zeroed here; otherwise the
// amounts of an earlier match would remain. Everything is stored before the scene is loaded, and
// the OFFLINE mark lasts until the next Awake clears it.
void LobiScript::PracticeGame() {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "ghjghg");
    GameConstantData::winingAmount = 0;
    GameConstantData::UserLimit = 2;
    GameConstantData::entryFee = 0;
    GameConstantData::GameType = GameConstantData::Practice;
    SecurePlayerPrefs::SetString("OFFLINE", "OFFLINE");
    engine().loadScene("GameScene");
}

void LobiScript::ChallengeFB() {
    GameConstantData::GameType = GameConstantData::Private;
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CREATE_TABLE");
    GameConstantData::UserLimit = 2;
    // This key is the one difference from PlayWithFrnds in what gets stored; Awake empties it on
    // the next visit.
    SecurePlayerPrefs::SetString("FACEBOOK_FRIEND", "FACEBOOK_FRIEND");
    SecurePlayerPrefs::SetString("GAME_TYPE", "PRIVATE");
    // A challenge is a two-seat table: its prize counts two stakes.
    openStakePanel("Play With Friends", false);
}

void LobiScript::youtubeAction() {
    // OnEnable stored this link from the session.
    const std::string link = SecurePlayerPrefs::GetString("YOUTUBE");
    if (!link.empty()) screen::openWebAddress(engine(), link);
}

void LobiScript::clickonAd() {
    // adURL is set in OnEnable only when the session also has an advertisement picture.
    if (!adURL.empty()) screen::openWebAddress(engine(), adURL);
}

void LobiScript::CloseMessagePanel() {
    setShown(MessagePanelStartUp, false);
}

void LobiScript::HidePopUp() {
    if (engine::GameObject* popUp = engine().findWithTag("PopUp")) popUp->setActive(false);
}

// ClosePanel is the touch catcher that goes with the pop-ups, so it is hidden together with the
// friend pop-up and the menu bar.
void LobiScript::ClosePanelAction() {
    setShown(ClosePanel, false);
    setShown(FrndReachOnlinePanel, false);
    setShown(MenuBarPanel, false);
}

void LobiScript::closenewpopup() {
    if (isShown(newPopUP)) setShown(newPopUP, false);
}

void LobiScript::loadedLeaderBoard() {
    setShown(LeaderBoard, true);
}
void LobiScript::RewardHistoryScene() {
    setShown(RewardHistory, true);
}
void LobiScript::OfferPageScene() {
    setShown(OfferList, true);
}

// Each back press closes the first shown panel in the order of the lists below. With SettingPanel
// open over LudoPanel, the first press closes SettingPanel, the second LudoPanel, and the third
// shows the quit dialog.
void LobiScript::Update() {
    if (!engine().input().backPressed()) return;
    // Hiding a tagged pop-up does not use up the press; the search through the panels still
    // follows.
    HidePopUp();
    for (engine::GameObject* p : {RewardHistory, LeaderBoard, OfferList, MenuBarPanel}) {
        if (isShown(p)) {
            setShown(p, false);
            // The touch catcher is hidden along with the panel.
            setShown(ClosePanel, false);
            return;
        }
    }
    for (engine::GameObject* stakes : {CreatePrivateTablePanel, SnakeStakePanel}) {
        if (isShown(stakes)) {
            setShown(stakes, false);
            // Leaving the stake panel gives up the chosen mode. Awake does not clear GAME_TYPE, so
            // it has to be emptied here.
            SecurePlayerPrefs::SetString("GAME_TYPE", "");
            return;
        }
    }
    for (engine::GameObject* p :
         {profilePanel, BuyCoinPanel, redeemCoinPanel, SettingPanel, InviteFacebookPanel,
          ErrorMsgPanel, TransactionPanel, GameHistoryPanel}) {
        if (isShown(p)) {
            setShown(p, false);
            return;
        }
    }
    if (isShown(FrndReachOnlinePanel)) {
        setShown(FrndReachOnlinePanel, false);
        // Matches FrndReachOnline::DismisAction, which also hides the catcher with the pop-up.
        setShown(ClosePanel, false);
        return;
    }
    // The game panels lie under every other panel, so they close last: the way back from a
    // game's cards is the lobby, not the quit dialog.
    for (engine::GameObject* p : {ChangePasswordPanel, InformationPanel, LudoPanel, SnakePanel}) {
        if (isShown(p)) {
            setShown(p, false);
            return;
        }
    }
    // Reached only when none of the panels listed above was shown.
    setShown(QuitApplication, true);
}
