// Typed readers for the reply fields the screens use. Each reader takes a parsed envelope;
// absent fields read as "" so a screen can show what arrived.
#pragma once

#include <string>
#include <vector>

#include "api/ApiReply.h"

namespace ApiReplies {

// "LOGIN": "data"[0]."token"; "" when missing.
std::string loginToken(const ApiReply& r);
// "OTP": "data"[0], the one-time-password record id.
std::string otpRecordId(const ApiReply& r);
// "MAKE_PAYMENT_REQUEST": "data"."order_id".
std::string paymentOrderId(const ApiReply& r);

// History status codes: "1" success, "0" pending, anything else failed.
std::string historyStatusText(const std::string& status);

struct PaymentRow {
    std::string requestId, payedAmount, paymentDate, status;
};
struct RedeemRow {
    std::string amount, date, remark, status;
};
struct GameHistoryRow {
    std::string roomId, joinFee, date, opponent, winnerPlayer;
    // "WON" when the winner is this player (ids compared as exact text), else "LOSS".
    std::string outcomeFor(const std::string& playerId) const;
};
struct RewardRow {
    std::string title, date, prize;
};
struct LeaderRow {
    std::string name, gameCount, winAmount, prize, date;
};
struct TodayLeaderRow {
    std::string winnerName, total, winning, date;
};

// Rows of "data" in the order received; nothing when "data" is not an array.
std::vector<PaymentRow> paymentRows(const ApiReply& r);
std::vector<RedeemRow> redeemRows(const ApiReply& r);
std::vector<GameHistoryRow> gameHistoryRows(const ApiReply& r);
std::vector<RewardRow> rewardRows(const ApiReply& r);
std::vector<LeaderRow> leaderRows(const ApiReply& r);
std::vector<TodayLeaderRow> todayLeaderRows(const ApiReply& r);

// The prize of today's row n (from 1): element n-1 of the leaderboard prizes, "" beyond it.
std::string todayPrize(const nlohmann::json& leaderBoardPrize, size_t row);

}  // namespace ApiReplies
