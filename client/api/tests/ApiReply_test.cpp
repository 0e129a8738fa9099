/*
 * Checks how server replies are read at three levels: single fields as text or integer, the status
 * and data envelope, and the values that screens show. The readers are expected to accept numbers
 * sent as strings and to answer absent data with "" or no rows.
 */
#include "api/ApiReply.h"

#include <gtest/gtest.h>

#include "api/ApiReplies.h"

using nlohmann::json;

TEST(ApiReply, NumbersReadTheSameWhetherSentAsNumbersOrStrings) {
    const json j = json::parse(R"({"a":250,"b":"250","c":2.0,"d":" 7 ","e":"7x","f":2.5,
        "g":"","h":null,"i":true,"j":"-3","k":[1],"l":1e300,"m":-1e19})");
    struct Case {
        const char* key;
        std::string text;
        std::optional<std::int64_t> integer;
    } cases[] = {
        {"a", "250", 250},
        {"b", "250", 250},
        {"c", "2", 2},
        {"d", " 7 ", 7},
        {"e", "7x", std::nullopt},
        {"f", "2.5", std::nullopt},
        {"g", "", std::nullopt},
        {"h", "", std::nullopt},
        {"i", "true", std::nullopt},
        {"j", "-3", -3},
        {"k", "", std::nullopt},
        {"absent", "", std::nullopt},
        // Beyond the 64-bit range: printed as sent, never converted.
        {"l", "1e+300", std::nullopt},
        {"m", "-1e+19", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonText(j, c.key), c.text) << c.key;
        EXPECT_EQ(jsonInteger(j, c.key), c.integer) << c.key;
    }
}

// Parsing gives nothing only for text that is not JSON; an array is accepted, with an empty
// status.
TEST(ApiReply, EnvelopeOrNothing) {
    auto ok = ApiReply::parse(R"({"status":"OK","message":"","data":{}})");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->ok());
    EXPECT_TRUE(ok->data.is_object() && ok->data.empty());
    EXPECT_FALSE(ApiReply::parse("<html>502</html>"));
    EXPECT_FALSE(ApiReply::parse(""));
    auto array = ApiReply::parse("[1,2]");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->status, "");
}

TEST(ApiReplies, ReadsTheFieldsScreensShow) {
    auto login = ApiReply::parse(R"({"status":"OK","data":[{"token":"T1"}]})");
    EXPECT_EQ(ApiReplies::loginToken(*login), "T1");
    auto otp = ApiReply::parse(R"({"status":"OK","data":[981]})");
    EXPECT_EQ(ApiReplies::otpRecordId(*otp), "981");
    auto order = ApiReply::parse(R"({"status":"OK","data":{"order_id":5501}})");
    EXPECT_EQ(ApiReplies::paymentOrderId(*order), "5501");
    // An empty data list yields an empty token, not an error.
    auto empty = ApiReply::parse(R"({"status":"OK","data":[]})");
    EXPECT_EQ(ApiReplies::loginToken(*empty), "");

    auto games = ApiReply::parse(R"({"status":"OK","data":[
        {"room_id":"R9","join_fee":50,"date":"2026-12-01","opponent":"ravi","winner_player":12},
        {"room_id":"R8","join_fee":"100","date":"2026-12-02","opponent":"meena","winner_player":"120"}]})");
    const auto rows = ApiReplies::gameHistoryRows(*games);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].joinFee, "50");
    // The winner was sent as the number 12 and still matches the player id "12".
    EXPECT_EQ(rows[0].outcomeFor("12"), "WON");
    EXPECT_EQ(rows[1].outcomeFor("12"), "LOSS");  // ids compare as exact text
    EXPECT_TRUE(ApiReplies::paymentRows(*empty).empty());

    // This reply has no "status" of its own, yet its rows are read; the row's numeric status 1
    // becomes the text for success.
    auto pay = ApiReply::parse(
        R"({"data":[{"request_id":1,"payed_amount":"10","payment_date":"d","status":1}]})");
    const auto p = ApiReplies::paymentRows(*pay);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(ApiReplies::historyStatusText(p[0].status), "success");
    EXPECT_EQ(ApiReplies::historyStatusText("0"), "Pending");
    EXPECT_EQ(ApiReplies::historyStatusText("2"), "Failed");
}

// Positions count from 1, so 2 picks the number 250 as "250", while 4 lies past the three entries
// and gives "", as a null list does.
TEST(ApiReplies, TodaysPrizeComesFromTheSessionList) {
    const json prizes = json::parse(R"(["500",250,"100"])");
    EXPECT_EQ(ApiReplies::todayPrize(prizes, 1), "500");
    EXPECT_EQ(ApiReplies::todayPrize(prizes, 2), "250");
    EXPECT_EQ(ApiReplies::todayPrize(prizes, 4), "");
    EXPECT_EQ(ApiReplies::todayPrize(json(), 1), "");
}
