/*
 * Fills the rows of the purchase, redeem, match and reward lists. The cells share label(), which
 * finds a descendant by name and sets its text, so the names here must match the row templates
 * letter for letter, "Trnsaction_Date" included. statusLabel() does the same and adds a colour,
 * for the two rows that carry a state. The cells keep no copy of what they are given.
 */
#include "wallet/HistoryCells.h"

#include "api/ApiReply.h"
#include "api/CoinFormat.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

// Rows fill themselves the moment they are made, so labels are looked up by name below the
// row rather than bound at Awake.
void label(const engine::Behaviour& row, const char* name, const std::string& text) {
    screen::setText(row.gameObject().findDescendant(name), text);
}

// The status word in its colour: green paid out, amber waiting, red failed.
void statusLabel(const engine::Behaviour& row, const char* name, const std::string& word) {
    engine::GameObject* o = row.gameObject().findDescendant(name);
    screen::setText(o, word);
    if (!o || !o->text()) return;
    // The match is exact, case included: "success" is green and "Pending" amber, while "pending",
    // an empty word or an unknown one falls through to red.
    o->text()->color = word == "success"   ? engine::Color{76, 217, 100, 255}
                       : word == "Pending" ? engine::Color{255, 200, 61, 255}
                                           : engine::Color{255, 107, 107, 255};
}

}  // namespace

void PurchaseCell::UpdateCell(const std::string& Total_Coin, const std::string& txn_id,
                              const std::string& txn_date, const std::string& stu) {
    label(*this, "AddCoin", Total_Coin);
    label(*this, "Transaction_id", txn_id);
    label(*this, "Transaction_date", txn_date);
    statusLabel(*this, "status", stu);
}

void RedeemCell::UpdateCell(const std::string& Redeem_coin, const std::string& txn_date,
                            const std::string& stu, const std::string& remarks) {
    label(*this, "RedeemCoin", Redeem_coin);
    label(*this, "Trnsaction_Date", txn_date);
    statusLabel(*this, "Status", stu);
    label(*this, "remark", remarks);
}

void GameRowLudo::fill(const std::string& roomId, const std::string& joinFee,
                       const std::string& date, const std::string& opponent,
                       const std::string& winner, const std::string& playerId) {
    label(*this, "gameID", "Game ID:" + roomId);
    label(*this, "Price", "Join Fee: " + joinFee);
    label(*this, "Date", date);
    label(*this, "Opponent", "Vs: " + opponent);
    // An empty winner is ruled out first: if the player id were empty too, the two would compare
    // equal and the row would say "WON".
    label(*this, "Result", !winner.empty() && winner == playerId ? "WON" : "LOSS");
}

void RewardCell::init(int position, const nlohmann::json& node) {
    label(*this, "Title", jsonText(node, "title"));
    label(*this, "Date", "Date : " + jsonText(node, "date"));
    label(*this, "Coin", formatRupees(jsonText(node, "prize")));
    engine::GameObject* base = gameObject().findDescendant("BaseImage");
    // Without a "BaseImage" the row itself is coloured, and an image is added where there is none,
    // so the colour below has something to act on.
    if (!base) base = &gameObject();
    if (!base->image()) base->addImage();
    // Position 0 counts as even and is dark red, 1 is orange, 2 is dark red again.
    base->image()->color =
        position % 2 == 0 ? engine::Color{111, 3, 3, 255} : engine::Color{255, 158, 1, 255};
}
