// The redeem panel: a payout of coins to a bank account, a Paytm wallet or a UPI id. The
// form is checked rule by rule, one "ACCOUNT" request goes out, and an accepted request
// remembers the payout details for next time and refreshes the balance.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/Liveness.h"
#include "platform/Math.h"
#include "platform/ScreenHelpers.h"

// Controller of the lobby's redeem panel ("redeemCoinPanel").
class RedeemPanel : public engine::Behaviour {
  public:
    RedeemPanel();
    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void ShowPanel();
    void OnlineTransferAction();
    void PaytmTransferAction();
    void UPITransferAction();
    void SubmitAction();
    void redeemPolicy();
    void ClosePanel();
    // Field actions: open the keyboard for the field (the lower ones lift the panel).
    void AccountNameAction();
    void AccountNumberAction();
    void ConfirmAccountAction();
    void AccountIFSCAction();
    void PaytmMobileAction();
    void UPIAction();
    void RedeemCoinAction();
    void ValueChangeAccontNumber();
    void ValueChangeConfAcouontNumber();
    void ValueChangeIFSC();
    void closeAllKeyboard();

    // The first failing rule's message for the kind stored under "redeem", or "".
    std::string validate() const;

    engine::GameObject* totalCoin = nullptr;
    engine::GameObject* RedeemCoin = nullptr;
    engine::GameObject* onlineTransfrtBtn = nullptr;
    engine::GameObject* paytmTransfrtBtn = nullptr;
    engine::GameObject* upiTransfrtBtn = nullptr;
    engine::GameObject* AccountHolderName = nullptr;
    engine::GameObject* AcouontNumber = nullptr;
    engine::GameObject* ConfAcouontNumber = nullptr;
    engine::GameObject* IFSC = nullptr;
    engine::GameObject* paytmMobile = nullptr;
    engine::GameObject* upiID = nullptr;
    long long availableCoin = 0;
    engine::GameObject* loading = nullptr;
    engine::GameObject* AccountNameHolder = nullptr;
    engine::GameObject* AccountNumberHolder = nullptr;
    engine::GameObject* ConfAccountNumberHolder = nullptr;
    engine::GameObject* IfscHolder = nullptr;
    engine::GameObject* paytmMobileHolder = nullptr;
    engine::GameObject* UPI_ID_Holder = nullptr;
    bool openKeyBoard = false;
    bool isMovePanel = true;
    bool AccountNameKeyboard = false;
    bool AccountNumberKeyboard = false;
    bool ConfirmAccountNumberKeyboard = false;
    bool IFSCKeyboard = false;
    bool PaytmMobileKeyboard = false;
    bool RedeemAmtKeyboard = false;
    bool UPIKeyboard = false;

  private:
    enum class Kind { Bank, Paytm, Upi };
    void choose(Kind kind);
    void openKeyboard(engine::GameObject* field, bool& flag, bool numberPad);
    void lift(float by);
    void moveToRest();
    void onReply(bool status, const std::string& reply);

    engine::Vec2 rest_;
    int tween_ = 0;
    engine::Liveness life_;
};
