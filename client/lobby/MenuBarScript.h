// The lobby's side menu: the account, redeem, transactions and game history panels, the
// server's web pages, sharing, complaints, password change and logout.
#pragma once

#include "platform/Behaviour.h"

// Controller of the side menu ("MenuBarPanel").
class MenuBarScript : public engine::Behaviour {
  public:
    MenuBarScript();
    void Awake() override;

    void ShowMenuBar();
    void MyAccountAction();
    void RedeemCoinAction();
    void TransactionAction();
    void showHistory();
    void WinAction();
    void TermConditionAction();
    void privacyPolicyAction();
    void AboutUsAction();
    void ReferfrndsAction();
    void ComplaintAction();
    void ChangePasswordAction();
    // Ends the session here and on the server, then returns to the first screen.
    void LogoutAction();
    void HidePanel();

    engine::GameObject* MyAccountPanel = nullptr;
    engine::GameObject* RedeemCoinPanel = nullptr;
    engine::GameObject* TransactionPanel = nullptr;
    engine::GameObject* ClosePanel = nullptr;
    engine::GameObject* ChangPasswordPanel = nullptr;
    engine::GameObject* GameHistoryPanel = nullptr;
    engine::GameObject* ChangPasswordBtn = nullptr;

  private:
    void hideMenu();
    // Opens the page stored under the key; the menu closes either way.
    void openPage(const char* key);
    void openPanel(engine::GameObject* panel);
};
