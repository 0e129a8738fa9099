/*
 * Ties each wallet controller class to a registry name that matches the class name. Row cells are
 * registered beside the panels, because history panels ask new rows for their cell controllers.
 */
#include "wallet/WalletControllers.h"

#include "platform/ControllerRegistry.h"
#include "wallet/AddCash.h"
#include "wallet/GameHistory.h"
#include "wallet/HistoryCells.h"
#include "wallet/RedeemPanel.h"
#include "wallet/RewardHistory.h"
#include "wallet/TransactionPanel.h"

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
