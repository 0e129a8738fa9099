/*
 * Pulls the values the screens need out of a parsed envelope. Single values come from "data" or
 * its first element, while the list readers pass a field mapping to one shared loop that builds a
 * row per element. Missing or oddly typed input yields empty text or an empty list instead of an
 * exception, because the field access goes through the lenient helpers jsonText and valueText.
 */
#include "api/ApiReplies.h"

using nlohmann::json;

namespace ApiReplies {

namespace {

// Falls back to a shared null value, which the text helpers read as "". The result otherwise
// refers into the reply's own data, so it must not outlive the reply.
const json& first(const json& data) {
    static const json none;
    if (data.is_array() && !data.empty()) return data[0];
    return none;
}

// Calls fill once per element and keeps the order. An element that is not an object still produces
// a row, with empty fields, so row positions match array positions.
template <class Row, class Fill>
std::vector<Row> rows(const ApiReply& r, Fill fill) {
    std::vector<Row> out;
    if (!r.data.is_array()) return out;
    for (const auto& item : r.data) {
        Row row;
        fill(row, item);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace

std::string loginToken(const ApiReply& r) {
    return jsonText(first(r.data), "token");
}

// The element itself is the id, not an object holding it: "data" of [57] gives "57".
std::string otpRecordId(const ApiReply& r) {
    return valueText(first(r.data));
}

// Here "data" is read directly as an object, unlike the login reply, where it is an array.
std::string paymentOrderId(const ApiReply& r) {
    return jsonText(r.data, "order_id");
}

std::string historyStatusText(const std::string& status) {
    if (status == "1") return "success";
    if (status == "0") return "Pending";
    return "Failed";
}

std::string GameHistoryRow::outcomeFor(const std::string& playerId) const {
    return winnerPlayer == playerId ? "WON" : "LOSS";
}

std::vector<PaymentRow> paymentRows(const ApiReply& r) {
    return rows<PaymentRow>(r, [](PaymentRow& row, const json& j) {
        // Values are assigned by position, so their order must follow the struct's declaration.
        // All members are strings, so a swapped pair would still compile.
        row = {jsonText(j, "request_id"), jsonText(j, "payed_amount"), jsonText(j, "payment_date"),
               jsonText(j, "status")};
    });
}

std::vector<RedeemRow> redeemRows(const ApiReply& r) {
    return rows<RedeemRow>(r, [](RedeemRow& row, const json& j) {
        row = {jsonText(j, "amount"), jsonText(j, "date"), jsonText(j, "remark"),
               jsonText(j, "status")};
    });
}

std::vector<GameHistoryRow> gameHistoryRows(const ApiReply& r) {
    return rows<GameHistoryRow>(r, [](GameHistoryRow& row, const json& j) {
        row = {jsonText(j, "room_id"), jsonText(j, "join_fee"), jsonText(j, "date"),
               jsonText(j, "opponent"), jsonText(j, "winner_player")};
    });
}

std::vector<RewardRow> rewardRows(const ApiReply& r) {
    return rows<RewardRow>(r, [](RewardRow& row, const json& j) {
        row = {jsonText(j, "title"), jsonText(j, "date"), jsonText(j, "prize")};
    });
}

std::vector<LeaderRow> leaderRows(const ApiReply& r) {
    return rows<LeaderRow>(r, [](LeaderRow& row, const json& j) {
        row = {jsonText(j, "name"), jsonText(j, "game_count"), jsonText(j, "win_amount"),
               jsonText(j, "prize"), jsonText(j, "date")};
    });
}

std::vector<TodayLeaderRow> todayLeaderRows(const ApiReply& r) {
    return rows<TodayLeaderRow>(r, [](TodayLeaderRow& row, const json& j) {
        row = {jsonText(j, "winner_name"), jsonText(j, "total"), jsonText(j, "winning"),
               jsonText(j, "date")};
    });
}

std::string todayPrize(const json& leaderBoardPrize, size_t row) {
    // Row 0 is refused before the subtraction below, which would wrap around for an unsigned
    // index. With prizes [500,300,100], row 3 reads element 2 and gives "100", and row 4 gives "".
    if (row == 0 || !leaderBoardPrize.is_array() || row > leaderBoardPrize.size()) return "";
    return valueText(leaderBoardPrize[row - 1]);
}

}  // namespace ApiReplies
