// The main lobby: the server's texts, notice and advert, the Ludo mode actions that write
// the match selection, and the back key for the whole lobby.
#pragma once

#include <memory>
#include <string>

#include "platform/Behaviour.h"

class PictureDownload;

// Controller on the lobby's root canvas ("Canvas" of "LobiScene").
class LobiScript : public engine::Behaviour {
  public:
    LobiScript();
    ~LobiScript() override;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    // Mode actions.
    void one_on_one();
    void one_on_Four();
    void PlayWithFrnds();
    void PracticeGame();
    void ChallengeFB();
    // Links and pop-ups.
    void youtubeAction();
    void clickonAd();
    void CloseMessagePanel();
    void HidePopUp();
    void ClosePanelAction();
    void closenewpopup();
    void loadedLeaderBoard();
    void RewardHistoryScene();
    void OfferPageScene();
    // Puts the session's texts into the welcome and time labels.
    void getTimeValidation();

    engine::GameObject* CreatePrivateTablePanel = nullptr;
    engine::GameObject* QuitApplication = nullptr;
    engine::GameObject* MenuBarPanel = nullptr;
    engine::GameObject* profilePanel = nullptr;
    engine::GameObject* redeemCoinPanel = nullptr;
    engine::GameObject* SettingPanel = nullptr;
    engine::GameObject* BuyCoinPanel = nullptr;
    engine::GameObject* InviteFacebookPanel = nullptr;
    engine::GameObject* ErrorMsgPanel = nullptr;
    engine::GameObject* TransactionPanel = nullptr;
    engine::GameObject* FrndReachOnlinePanel = nullptr;
    engine::GameObject* ChangePasswordPanel = nullptr;
    engine::GameObject* GameHistoryPanel = nullptr;
    engine::GameObject* TopBarInfoPanel = nullptr;
    engine::GameObject* InformationPanel = nullptr;
    engine::GameObject* LudoPanel = nullptr;
    engine::GameObject* SnakePanel = nullptr;
    engine::GameObject* SnakeStakePanel = nullptr;
    engine::GameObject* ClosePanel = nullptr;
    engine::GameObject* newPopUP = nullptr;
    engine::GameObject* MessagePanelStartUp = nullptr;
    engine::GameObject* welcomeMessage = nullptr;
    engine::GameObject* LudoTime = nullptr;
    engine::GameObject* SnakeTime = nullptr;
    engine::GameObject* adImage = nullptr;
    std::string adURL;
    engine::GameObject* LeaderBoard = nullptr;
    engine::GameObject* RewardHistory = nullptr;
    engine::GameObject* OfferList = nullptr;

  private:
    // Shows the stake panel, prepares it for the mode by its title and sets its prize rule.
    void openStakePanel(const std::string& title, bool earning);
    void loadImageAds(const std::string& url);
    std::unique_ptr<PictureDownload> downloads_;
};
