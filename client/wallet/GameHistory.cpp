/*
 * Shows the player's matches in one of two tabs that share a single list. Choosing a tab swaps the
 * button sprites, starts the spinner, sends that game's request through list_ and empties the old
 * rows; onReply() then stops the spinner and adds a row for each match. Nothing in onReply() tells
 * the two games apart, so it depends on list_ passing on just the newest request's reply.
 */
#include "wallet/GameHistory.h"

#include "api/ApiReplies.h"
#include "api/ApiRequests.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "wallet/HistoryCells.h"
#include "wallet/WalletText.h"

using wallet::showSprite;

GameHistory::GameHistory() {
    action("LudoHistoryAction", [this] { LudoHistoryAction(); });
    action("SnakeHistoryAction", [this] { SnakeHistoryAction(); });
    action("backAction", [this] { backAction(); });
}

void GameHistory::Awake() {
    needs({"CloseBtn", "LudoBtn", "SnakeBtn", "NoRecord", "loading", "Container"});
    CloseBtn = ref("CloseBtn");
    LudoBtn = ref("LudoBtn");
    SnakeBtn = ref("SnakeBtn");
    NoRecord = ref("NoRecord");
    loading = ref("loading");
    Container = ref("Container");
    Ludo_cell = templateField(*this, "Ludo_cell", "_wallet/GameRow");
    // list_ works through its own copies of these pointers; while its container is null, clearing
    // and adding rows do nothing.
    list_.container = Container;
    list_.spinner = loading;
    screen::setShown(loading, false);
    screen::setShown(NoRecord, false);
}

void GameHistory::OnEnable() {
    list_.clearRows();
    LudoHistoryAction();
}

void GameHistory::OnDisable() {
    // A reply that lands while the panel is hidden is dropped; OnEnable() asks afresh at the next
    // opening.
    list_.forgetRequests();
}

void GameHistory::Update() {
    list_.turnSpinner(3);
}

void GameHistory::LudoHistoryAction() {
    showSprite(LudoBtn, "New Designs/Assets/Update/Ludo-active");
    showSprite(SnakeBtn, "New Designs/Assets/Update/Snake-&-Ladder");
    screen::setShown(loading, true);
    list_.request(ApiRequests::ludoHistory(SecurePlayerPrefs::GetString("PLAYER_ID")),
                  [this](bool status, const std::string& reply) { onReply(status, reply); });
    // Clearing after the request relies on the reply coming later: rows added by a handler that
    // ran inside request() would be removed here.
    list_.clearRows();
}

void GameHistory::SnakeHistoryAction() {
    showSprite(SnakeBtn, "New Designs/Assets/Update/Snake-&-ladder-Active");
    showSprite(LudoBtn, "New Designs/Assets/Update/Ludo-Inactive");
    screen::setShown(loading, true);
    list_.request(ApiRequests::snakeHistory(SecurePlayerPrefs::GetString("PLAYER_ID")),
                  [this](bool status, const std::string& reply) { onReply(status, reply); });
    list_.clearRows();
}

void GameHistory::onReply(bool status, const std::string& reply) {
    // A spinner turning for a request that failed would promise a list that never comes.
    screen::setShown(loading, false);
    const auto parsed = HistoryList::accepted(status, reply, &gameObject());
    if (!parsed) return;
    const std::string me = SecurePlayerPrefs::GetString("PLAYER_ID");
    for (const auto& row : ApiReplies::gameHistoryRows(*parsed)) {
        engine::GameObject* cell = list_.addRow(Ludo_cell);
        // A row that could not be made, or that carries no GameRowLudo, is passed over and the
        // remaining matches are still drawn.
        if (auto* c = cell ? cell->controller<GameRowLudo>() : nullptr)
            c->fill(row.roomId, row.joinFee, row.date, row.opponent, row.winnerPlayer, me);
    }
}

void GameHistory::backAction() {
    gameObject().setActive(false);
}
