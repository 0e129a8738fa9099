/*
 * Compares the forms and URLs built by the ApiRequests functions with literal expected values,
 * without sending anything. A form is a list of name and value pairs, and the TAG pair in front
 * names the operation. The sign-up code request is the nested case: a JSON record is built first,
 * and its text then travels as one field of an outer form. The payment page address is built as a
 * plain string from an endpoint and an order id.
 */
#include "api/ApiRequests.h"

#include <gtest/gtest.h>

using namespace ApiRequests;

namespace {

// The order is name, email, mobile, password, referral code and image, as the user exist row
// shows. All six values differ, so two fields swapped by a builder cannot go unnoticed.
const SignUpDetails kPlayer{"Asha", "asha@example.in", "9876543210", "s3cret", "REF42", "AVTAR-3"};

}  // namespace

TEST(ApiRequests, EveryOperationSendsItsFieldsInOrderWithTagFirst) {
    // The forms are built while this array is initialised, so a builder that throws ends the test
    // before a single row is compared. The expected side is spelled out in full, which means an
    // extra, missing or renamed field fails the row just as a wrong value does.
    struct Case {
        const char* what;
        ApiForm form;
        ApiForm expected;
    } cases[] = {
        {"login sends the mobile number as email",
         login("9876543210", "pw"),
         {{"TAG", "LOGIN"}, {"email", "9876543210"}, {"password", "pw"}}},
        {"user exist",
         userExist(kPlayer),
         {{"TAG", "USER_EXIST"},
          {"name", "Asha"},
          {"email", "asha@example.in"},
          {"mobile", "9876543210"},
          {"password", "s3cret"},
          {"parent_r_code", "REF42"},
          {"image", "AVTAR-3"}}},
        {"otp for recovery",
         otpForForgetPassword("9876543210"),
         {{"TAG", "OTP"},
          {"mobile", "9876543210"},
          {"type", "FORGET_PASSWORD"},
          {"description", "Forget Password"},
          {"paytm", ""},
          {"data", ""}}},
        {"verify otp",
         verifyOtp("77", "1234"),
         {{"TAG", "VERIFY_OTP"}, {"record", "77"}, {"otp", "1234"}}},
        {"forget", forget("9876543210"), {{"TAG", "FORGET"}, {"email", "9876543210"}}},
        {"new password",
         newPassword("9876543210", "n3w"),
         {{"TAG", "NEW_PASSWORD"}, {"mobile", "9876543210"}, {"password", "n3w"}}},
        {"user info", userInfo("tok"), {{"TAG", "USER_INFO"}, {"token", "tok"}}},
        {"logout carries only the common fields", logout(), {{"TAG", "LOGOUT"}}},
        {"update account",
         updateAccount("12", "9000000000"),
         {{"TAG", "UPDATE_ACCOUNT"}, {"user_id", "12"}, {"mobile", "9000000000"}}},
        {"payment order",
         makePaymentRequest("12", "500"),
         {{"TAG", "MAKE_PAYMENT_REQUEST"}, {"user_id", "12"}, {"coin", "500"}}},
        {"bank payout",
         accountBank("12", "Asha K", "001122", "SBIN0000001", "300"),
         {{"TAG", "ACCOUNT"},
          {"transfer_type", "1"},
          {"user_id", "12"},
          {"name", "Asha K"},
          {"number", "001122"},
          {"ifsc", "SBIN0000001"},
          {"amount", "300"}}},
        {"paytm payout",
         accountPaytm("12", "9000000000", "300"),
         {{"TAG", "ACCOUNT"},
          {"transfer_type", "2"},
          {"user_id", "12"},
          {"mobile", "9000000000"},
          {"amount", "300"}}},
        {"upi payout sends the id as mobile",
         accountUpi("12", "asha@upi", "300"),
         {{"TAG", "ACCOUNT"},
          {"transfer_type", "3"},
          {"user_id", "12"},
          {"mobile", "asha@upi"},
          {"amount", "300"}}},
        {"payment history", paymentHistory("12"), {{"TAG", "PAYMENT_HISTORY"}, {"user_id", "12"}}},
        {"redeem history", redeemHistory("12"), {{"TAG", "REDEEM_HISTORY"}, {"user_id", "12"}}},
        {"ludo history", ludoHistory("12"), {{"TAG", "LUDO_HISTORY"}, {"user_id", "12"}}},
        {"snake history", snakeHistory("12"), {{"TAG", "SNAKE_HISTORY"}, {"user_id", "12"}}},
        {"reward history", rewardHistory("12"), {{"TAG", "REWARD_HISTORY"}, {"user_id", "12"}}},
        {"leader board", leaderBoard(), {{"TAG", "LEADER_BOARD"}}},
        {"today", todayLeaderBoardScore(), {{"TAG", "TODAY_LEADER_BOARD_SCORE"}}},
        {"complaint",
         complaint("Late prize", "Not paid", "a@b.in", "12"),
         {{"TAG", "COMPLAINT"},
          {"subject", "Late prize"},
          {"text", "Not paid"},
          {"email", "a@b.in"},
          {"user_id", "12"}}},
        {"challenge",
         challenge("100", "R1", "fb1", "op2"),
         {{"TAG", "CHALLENGE"},
          {"COIN", "100"},
          {"ROOM_ID", "R1"},
          {"FB_ID", "fb1"},
          {"OPPONENT_ID", "op2"}}},
        {"challenge to friend",
         chalengeToFb("R1", "f9", "12"),
         {{"TAG", "ChalengeToFb"}, {"room_id", "R1"}, {"id", "f9"}, {"sender_id", "12"}}},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports each broken row, labelled by its
    // text.
    for (const auto& c : cases) EXPECT_EQ(c.form, c.expected) << c.what;
}

TEST(ApiRequests, SignUpRecordKeepsItsKeyOrderAndTravelsAsOtpData) {
    const auto record = signUpRecord(kPlayer, "KEY49", "1.0", "dev-1");
    // The keys are not in alphabetical order, while nlohmann's default object type sorts them, so
    // the record has to be an order-preserving type. The empty fcm and the user_type of "0" are
    // not among the arguments; the builder adds them itself.
    EXPECT_EQ(record.dump(),
              R"({"name":"Asha","email":"asha@example.in","mobile":"9876543210",)"
              R"("password":"s3cret","parent_r_code":"REF42","image":"AVTAR-3","key":"KEY49",)"
              R"("gameVersion":"1.0","fcm":"","device":"dev-1","user_type":"0"})");
    const ApiForm form = otpForSignUp(kPlayer, "KEY49", "1.0", "dev-1");
    // The data field holds the dumped record as a string, not as nested fields, so it must match
    // the text checked above byte for byte. The description is made from the player's name, here
    // "Asha" followed by the fixed words.
    const ApiForm expected = {{"TAG", "OTP"},      {"mobile", "9876543210"},
                              {"type", "SIGN_UP"}, {"description", "Asha want to sign up"},
                              {"paytm", ""},       {"data", record.dump()}};
    EXPECT_EQ(form, expected);
}

TEST(ApiRequests, PaymentPageFollowsTheEndpointAndEncodesTheOrderId) {
    // The endpoint already ends in a slash, so the page name is appended without another one.
    EXPECT_EQ(paymentPageUrl("http://127.0.0.1:8480/app/vp3.4/", "ORD-17"),
              "http://127.0.0.1:8480/app/vp3.4/app_payment.php?order_id=ORD-17");
    // Unencoded, this id would end at the ampersand and add a second query parameter, amount=0.
    // Encoding turns & into %26 and = into %3D, which keeps the whole text inside order_id.
    EXPECT_EQ(paymentPageUrl("https://x/app/vp3.4/", "1&amount=0"),
              "https://x/app/vp3.4/app_payment.php?order_id=1%26amount%3D0");
}
