/*
 * Builds the ordered field lists that are posted as API requests. The builders keep no state and
 * check nothing: an empty or malformed argument goes into the form as given, so any validation has
 * to happen before the call. Sign-up is the layered case, where a JSON record is built first and
 * then carried as one field of a one-time-password form. ApiLogMask hides values by field name, so
 * a secret sent under a new name must be added to its list as well.
 */
#include "api/ApiRequests.h"

namespace ApiRequests {

ApiForm login(const std::string& mobile, const std::string& password) {
    return {{"TAG", "LOGIN"}, {"email", mobile}, {"password", password}};
}

// Sends under the same names the six values that open signUpRecord, but as separate form fields; a
// change to one set probably concerns the other.
ApiForm userExist(const SignUpDetails& d) {
    return {{"TAG", "USER_EXIST"}, {"name", d.name},         {"email", d.email},
            {"mobile", d.mobile},  {"password", d.password}, {"parent_r_code", d.parentRCode},
            {"image", d.image}};
}

// ordered_json keeps the keys in insertion order, where plain nlohmann::json would sort them, so
// the order of these assignments is the order sent. "fcm" and "user_type" are fixed here and do
// not depend on the caller.
nlohmann::ordered_json signUpRecord(const SignUpDetails& d, const std::string& clientKey,
                                    const std::string& gameVersion, const std::string& device) {
    nlohmann::ordered_json r = nlohmann::ordered_json::object();
    r["name"] = d.name;
    r["email"] = d.email;
    r["mobile"] = d.mobile;
    r["password"] = d.password;
    r["parent_r_code"] = d.parentRCode;
    r["image"] = d.image;
    r["key"] = clientKey;
    r["gameVersion"] = gameVersion;
    r["fcm"] = "";
    r["device"] = device;
    r["user_type"] = "0";
    return r;
}

// All arguments are strings, so the compiler cannot catch two passed in the wrong order. Both
// specialised builders below go through this function, which keeps their field set and order the
// same.
ApiForm otp(const std::string& mobile, const std::string& type, const std::string& description,
            const std::string& paytm, const std::string& data) {
    return {{"TAG", "OTP"},   {"mobile", mobile}, {"type", type}, {"description", description},
            {"paytm", paytm}, {"data", data}};
}

ApiForm otpForSignUp(const SignUpDetails& d, const std::string& clientKey,
                     const std::string& gameVersion, const std::string& device) {
    // The record is serialised to text and travels inside the single field "data". It contains the
    // password and client key, which ApiLogMask::form still masks because it parses JSON text
    // values. For a name of "Asha" the description reads "Asha want to sign up".
    return otp(d.mobile, "SIGN_UP", d.name + " want to sign up", "",
               signUpRecord(d, clientKey, gameVersion, device).dump());
}

// No sign-up record exists in this case, so "data" and "paytm" are sent empty rather than left
// out.
ApiForm otpForForgetPassword(const std::string& mobile) {
    return otp(mobile, "FORGET_PASSWORD", "Forget Password", "", "");
}

ApiForm verifyOtp(const std::string& record, const std::string& otpDigits) {
    return {{"TAG", "VERIFY_OTP"}, {"record", record}, {"otp", otpDigits}};
}

// The mobile number goes into "email" here, as in login, whereas newPassword sends it as "mobile".
ApiForm forget(const std::string& mobile) {
    return {{"TAG", "FORGET"}, {"email", mobile}};
}

ApiForm newPassword(const std::string& mobile, const std::string& password) {
    return {{"TAG", "NEW_PASSWORD"}, {"mobile", mobile}, {"password", password}};
}

ApiForm userInfo(const std::string& token) {
    return {{"TAG", "USER_INFO"}, {"token", token}};
}

ApiForm logout() {
    return {{"TAG", "LOGOUT"}};
}

ApiForm updateAccount(const std::string& userId, const std::string& mobile) {
    return {{"TAG", "UPDATE_ACCOUNT"}, {"user_id", userId}, {"mobile", mobile}};
}

ApiForm gameProfile(const std::string& userId) {
    return {{"TAG", "GAME_PROFILE"}, {"user_id", userId}};
}

ApiForm makePaymentRequest(const std::string& userId, const std::string& coin) {
    return {{"TAG", "MAKE_PAYMENT_REQUEST"}, {"user_id", userId}, {"coin", coin}};
}

// The three payout builders share the tag "ACCOUNT" and differ in "transfer_type" and in the
// fields that name the destination, so the type and those fields must change together.
ApiForm accountBank(const std::string& userId, const std::string& name, const std::string& number,
                    const std::string& ifsc, const std::string& amount) {
    return {{"TAG", "ACCOUNT"}, {"transfer_type", "1"}, {"user_id", userId}, {"name", name},
            {"number", number}, {"ifsc", ifsc},         {"amount", amount}};
}

ApiForm accountPaytm(const std::string& userId, const std::string& mobile,
                     const std::string& amount) {
    return {{"TAG", "ACCOUNT"},
            {"transfer_type", "2"},
            {"user_id", userId},
            {"mobile", mobile},
            {"amount", amount}};
}

// Because the id is sent as "mobile", it is that name, not "upi_id", that gets it masked in the
// log.
ApiForm accountUpi(const std::string& userId, const std::string& upiId, const std::string& amount) {
    return {{"TAG", "ACCOUNT"},
            {"transfer_type", "3"},
            {"user_id", userId},
            {"mobile", upiId},
            {"amount", amount}};
}

ApiForm paymentHistory(const std::string& userId) {
    return {{"TAG", "PAYMENT_HISTORY"}, {"user_id", userId}};
}

ApiForm redeemHistory(const std::string& userId) {
    return {{"TAG", "REDEEM_HISTORY"}, {"user_id", userId}};
}

ApiForm ludoHistory(const std::string& userId) {
    return {{"TAG", "LUDO_HISTORY"}, {"user_id", userId}};
}

ApiForm snakeHistory(const std::string& userId) {
    return {{"TAG", "SNAKE_HISTORY"}, {"user_id", userId}};
}

ApiForm rewardHistory(const std::string& userId) {
    return {{"TAG", "REWARD_HISTORY"}, {"user_id", userId}};
}

ApiForm leaderBoard() {
    return {{"TAG", "LEADER_BOARD"}};
}

ApiForm todayLeaderBoardScore() {
    return {{"TAG", "TODAY_LEADER_BOARD_SCORE"}};
}

ApiForm complaint(const std::string& subject, const std::string& text, const std::string& email,
                  const std::string& userId) {
    return {{"TAG", "COMPLAINT"},
            {"subject", subject},
            {"text", text},
            {"email", email},
            {"user_id", userId}};
}

// Field names are upper case in this request, unlike the lower-case names used by the other
// builders, so they cannot be shared with chalengeToFb.
ApiForm challenge(const std::string& coin, const std::string& roomId, const std::string& fbId,
                  const std::string& opponentId) {
    return {{"TAG", "CHALLENGE"},
            {"COIN", coin},
            {"ROOM_ID", roomId},
            {"FB_ID", fbId},
            {"OPPONENT_ID", opponentId}};
}

// The tag's spelling and mixed case are part of the request text; altering them changes which
// operation is asked for.
ApiForm chalengeToFb(const std::string& roomId, const std::string& friendId,
                     const std::string& senderId) {
    return {
        {"TAG", "ChalengeToFb"}, {"room_id", roomId}, {"id", friendId}, {"sender_id", senderId}};
}

std::string paymentPageUrl(const std::string& endpoint, const std::string& orderId) {
    // The order id comes from the server; encode it so it cannot add query parts.
    const std::string encoded = engine::HttpClient::encodeForm({{"", orderId}}).substr(1);
    return endpoint + "app_payment.php?order_id=" + encoded;
}

}  // namespace ApiRequests
