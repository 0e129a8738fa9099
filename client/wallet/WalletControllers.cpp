#include "WalletControllers.h"

#include "AddCash.h"
#include "ControllerRegistry.h"
#include "GameHistory.h"
#include "HistoryCells.h"
#include "RedeemPanel.h"
#include "RewardHistory.h"
#include "TransactionPanel.h"

void registerWalletControllers(engine::ControllerRegistry& r) {
    r.add<AddCash>("AddCash");
    r.add<RedeemPanel>("RedeemPanel");
    r.add<TransactionPanel>("TransactionPanel");
    r.add<PurchaseCell>("PurchaseCell");
    r.add<RedeemCell>("RedeemCell");
    r.add<GameHistory>("GameHistory");
    r.add<GameRowLudo>("GameRowLudo");
    r.add<RewardHistory>("RewardHistory");
    r.add<RewardCell>("RewardCell");
}
