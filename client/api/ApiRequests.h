// The API operations the client sends: one builder per operation, giving the operation's own
// form fields in sending order ("TAG" first). The channel adds the common fields after them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/HttpClient.h"

// Ordered text fields of one API request.
using ApiForm = engine::HttpFields;

// What a new player enters on the sign-up screen.
struct SignUpDetails {
    std::string name;
    std::string email;
    std::string mobile;
    std::string password;
    std::string parentRCode;  // the inviting player's referral code, may be ""
    std::string image;        // the chosen avatar, e.g. "AVTAR-0"
};

namespace ApiRequests {

// The mobile number travels in the field "email".
ApiForm login(const std::string& mobile, const std::string& password);
ApiForm userExist(const SignUpDetails& d);
// The sign-up record carried as "data" by the sign-up one-time password, keys in this order.
nlohmann::ordered_json signUpRecord(const SignUpDetails& d, const std::string& clientKey,
                                    const std::string& gameVersion, const std::string& device);
// Fields in the order of the one-time-password panel's arguments.
ApiForm otp(const std::string& mobile, const std::string& type, const std::string& description,
            const std::string& paytm, const std::string& data);
ApiForm otpForSignUp(const SignUpDetails& d, const std::string& clientKey,
                     const std::string& gameVersion, const std::string& device);
ApiForm otpForForgetPassword(const std::string& mobile);
ApiForm verifyOtp(const std::string& record, const std::string& otp);
ApiForm forget(const std::string& mobile);
ApiForm newPassword(const std::string& mobile, const std::string& password);
// "token" here and again among the common fields.
ApiForm userInfo(const std::string& token);
// Ends the signed-in session on the server (common fields only).
ApiForm logout();
ApiForm updateAccount(const std::string& userId, const std::string& mobile);
// The signed-in player's statistics record (name, picture, balance, matches and wins).
ApiForm gameProfile(const std::string& userId);
ApiForm makePaymentRequest(const std::string& userId, const std::string& coin);
// Payouts: transfer types "1" bank, "2" Paytm wallet, "3" UPI (the id goes in "mobile").
ApiForm accountBank(const std::string& userId, const std::string& name, const std::string& number,
                    const std::string& ifsc, const std::string& amount);
ApiForm accountPaytm(const std::string& userId, const std::string& mobile,
                     const std::string& amount);
ApiForm accountUpi(const std::string& userId, const std::string& upiId, const std::string& amount);
ApiForm paymentHistory(const std::string& userId);
ApiForm redeemHistory(const std::string& userId);
ApiForm ludoHistory(const std::string& userId);
ApiForm snakeHistory(const std::string& userId);
ApiForm rewardHistory(const std::string& userId);
ApiForm leaderBoard();
ApiForm todayLeaderBoardScore();
ApiForm complaint(const std::string& subject, const std::string& text, const std::string& email,
                  const std::string& userId);
ApiForm challenge(const std::string& coin, const std::string& roomId, const std::string& fbId,
                  const std::string& opponentId);
ApiForm chalengeToFb(const std::string& roomId, const std::string& friendId,
                     const std::string& senderId);

// The payment page opened in the browser after a payment order was made.
std::string paymentPageUrl(const std::string& endpoint, const std::string& orderId);

}  // namespace ApiRequests
