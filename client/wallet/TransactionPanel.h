// The transaction panel: two tabs, coin purchases and redeem requests, as the server lists
// them.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "wallet/HistoryList.h"

// Controller of the lobby's transaction panel.
class TransactionPanel : public engine::Behaviour {
  public:
    TransactionPanel();
    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // Opens the purchases tab.
    void ShowPanel();
    void CoinPurchaseAction();
    void CoinRedeemAction();
    void ClosePanel();

    engine::GameObject* CloseBtn = nullptr;
    engine::GameObject* PurchaseBtn = nullptr;
    engine::GameObject* RedeemBtn = nullptr;
    engine::GameObject* NoRecord = nullptr;
    engine::GameObject* loading = nullptr;
    engine::GameObject* container = nullptr;
    std::string purchase_cell;
    std::string redeem_cell;

  private:
    void onReply(bool redeems, bool status, const std::string& reply);
    HistoryList list_;
};
