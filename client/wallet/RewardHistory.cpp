/*
 * Asks the server for the stored player's rewards each time the panel is enabled and turns the
 * entries of the reply into rows. Awake must come first, since it sets the container and the cell
 * template that the rows need.
 */
#include "wallet/RewardHistory.h"

#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/GameObject.h"
#include "wallet/HistoryCells.h"

RewardHistory::RewardHistory() {
    action("backToLobby", [this] { backToLobby(); });
}

void RewardHistory::Awake() {
    needs({"Container"});
    Container = ref("Container");
    cell = templateField(*this, "cell", "_wallet/RewardRow");
    list_.container = Container;
}

void RewardHistory::OnEnable() {
    list_.clearRows();
    list_.request(ApiRequests::rewardHistory(SecurePlayerPrefs::GetString("PLAYER_ID")),
                  [this](bool status, const std::string& reply) { onReply(status, reply); });
}

void RewardHistory::OnDisable() {
    list_.forgetRequests();
}

void RewardHistory::onReply(bool status, const std::string& reply) {
    const auto parsed = HistoryList::accepted(status, reply, &gameObject());
    if (!parsed || !parsed->data.is_array()) return;
    int position = 0;
    for (const auto& node : parsed->data) {
        engine::GameObject* row = list_.addRow(cell);
        // A row that is not made takes no position, so the cells' positions run 0, 1, 2 without
        // gaps.
        if (!row) continue;
        if (auto* c = row->controller<RewardCell>()) c->init(position, node);
        row->setActive(true);
        ++position;
    }
}

void RewardHistory::backToLobby() {
    gameObject().setActive(false);
}
