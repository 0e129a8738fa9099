/*
 * Shows one list at a time, purchases or redeem requests, in a single container. Choosing a tab
 * swaps the two button sprites, clears the rows, shows the loading sign and sends that tab's
 * request; onReply then hides the sign, settles the no-record mark and builds the rows. Both tabs
 * share one list_, so Awake has to give it the container and the spinner before a tab is opened.
 */
#include "wallet/TransactionPanel.h"

#include "api/ApiReplies.h"
#include "api/ApiRequests.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "wallet/HistoryCells.h"
#include "wallet/WalletText.h"

using wallet::showSprite;

TransactionPanel::TransactionPanel() {
    action("ShowPanel", [this] { ShowPanel(); });
    action("CoinPurchaseAction", [this] { CoinPurchaseAction(); });
    action("CoinRedeemAction", [this] { CoinRedeemAction(); });
    action("ClosePanel", [this] { ClosePanel(); });
}

void TransactionPanel::Awake() {
    needs({"CloseBtn", "PurchaseBtn", "RedeemBtn", "NoRecord", "loading", "container"});
    CloseBtn = ref("CloseBtn");
    PurchaseBtn = ref("PurchaseBtn");
    RedeemBtn = ref("RedeemBtn");
    NoRecord = ref("NoRecord");
    loading = ref("loading");
    container = ref("container");
    purchase_cell = templateField(*this, "purchase_cell", "_wallet/PurchaseCell");
    redeem_cell = templateField(*this, "redeem_cell", "_wallet/RedeemCell");
    list_.container = container;
    list_.spinner = loading;
    screen::setShown(loading, false);
}

void TransactionPanel::Update() {
    list_.turnSpinner(3);
}

void TransactionPanel::OnDisable() {
    list_.forgetRequests();
}

void TransactionPanel::ShowPanel() {
    CoinPurchaseAction();
}

void TransactionPanel::CoinPurchaseAction() {
    showSprite(PurchaseBtn, "New Designs/Assets/Update/Purchase-Active");
    showSprite(RedeemBtn, "New Designs/Assets/Update/Redeem-Inactive");
    list_.clearRows();
    screen::setShown(loading, true);
    // The false binds this reply to the purchases tab, so onReply chooses the row type by the
    // request that was made, not by what is shown when the answer comes.
    list_.request(ApiRequests::paymentHistory(SecurePlayerPrefs::GetString("PLAYER_ID")),
                  [this](bool status, const std::string& reply) { onReply(false, status, reply); });
}

void TransactionPanel::CoinRedeemAction() {
    showSprite(RedeemBtn, "New Designs/Assets/Update/Redeem-Active");
    showSprite(PurchaseBtn, "New Designs/Assets/Update/Purchase-Inactive");
    list_.clearRows();
    screen::setShown(loading, true);
    list_.request(ApiRequests::redeemHistory(SecurePlayerPrefs::GetString("PLAYER_ID")),
                  [this](bool status, const std::string& reply) { onReply(true, status, reply); });
}

void TransactionPanel::onReply(bool redeems, bool status, const std::string& reply) {
    // Comes before any check, so a failed reply ends the loading sign too.
    screen::setShown(loading, false);
    bool refused = false;
    const auto parsed = HistoryList::accepted(status, reply, &gameObject(), &refused);
    // A refused redeem list shows the mark, while a refused purchase list gets no mark here.
    if (refused && redeems) screen::setShown(NoRecord, true);
    if (!parsed) return;
    // Data that is not an array counts as an empty list, so it shows the mark.
    const bool empty = !parsed->data.is_array() || parsed->data.empty();
    screen::setShown(NoRecord, empty);
    if (redeems) {
        for (const auto& row : ApiReplies::redeemRows(*parsed)) {
            engine::GameObject* cell = list_.addRow(redeem_cell, "Redeem");
            // A null cell or one without a RedeemCell is passed over, and the remaining rows are
            // still built.
            if (auto* c = cell ? cell->controller<RedeemCell>() : nullptr)
                c->UpdateCell(row.amount, row.date, ApiReplies::historyStatusText(row.status),
                              row.remark);
        }
    } else {
        for (const auto& row : ApiReplies::paymentRows(*parsed)) {
            engine::GameObject* cell = list_.addRow(purchase_cell, "purchase");
            if (auto* c = cell ? cell->controller<PurchaseCell>() : nullptr)
                c->UpdateCell(row.payedAmount, row.requestId, row.paymentDate,
                              ApiReplies::historyStatusText(row.status));
        }
    }
}

void TransactionPanel::ClosePanel() {
    gameObject().setActive(false);
}
