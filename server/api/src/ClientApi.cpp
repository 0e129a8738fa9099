#include "ClientApi.h"

#include <iostream>

namespace kelvora::api {

namespace {

Reply stored(Services& s, const User& user, const char* kind, const std::string& room,
             const std::string& target, const std::string& coin, const std::string& fbId) {
    s.db.transact(true, [&](Connection& conn) {
        conn.query(
            "INSERT INTO challenges (user_id, kind, room_id, target_id, coin, fb_id, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {std::to_string(user.id), kind, room, target, coin, fbId, std::to_string(s.now())});
    });
    return Reply::ok("Sent request successs please wait...");
}

}  // namespace

ClientApi::ClientApi(Services& services, Accounts& accounts, Wallet& wallet, Matches& matches)
    : s_(services),
      accounts_(accounts),
      clientKeyDigest_(secretDigest(services.settings.clientKey)) {
    handlers_["USER_EXIST"] = [&](const common::Form& f) { return accounts.userExist(f); };
    handlers_["OTP"] = [&](const common::Form& f) { return accounts.requestOtp(f); };
    handlers_["VERIFY_OTP"] = [&](const common::Form& f) { return accounts.verifyOtp(f); };
    handlers_["LOGIN"] = [&](const common::Form& f) { return accounts.login(f); };
    handlers_["FORGET"] = [&](const common::Form& f) { return accounts.forget(f); };
    handlers_["NEW_PASSWORD"] = [&](const common::Form& f) {
        // Signed out (recovery) or signed in (menu): the session only widens what is allowed.
        return accounts.newPassword(f, accounts.authenticate(f.get("token")));
    };
    handlers_["USER_INFO"] =
        signedIn([&](const User& u, const common::Form&) { return accounts.userInfo(u); });
    handlers_["UPDATE_ACCOUNT"] = signedIn(
        [&](const User& u, const common::Form& f) { return accounts.updateAccount(u, f); });
    handlers_["MAKE_PAYMENT_REQUEST"] = signedIn(
        [&](const User& u, const common::Form& f) { return wallet.makePaymentRequest(u, f); });
    handlers_["ACCOUNT"] =
        signedIn([&](const User& u, const common::Form& f) { return wallet.requestPayout(u, f); });
    handlers_["PAYMENT_HISTORY"] =
        signedIn([&](const User& u, const common::Form&) { return wallet.paymentHistory(u); });
    handlers_["REDEEM_HISTORY"] =
        signedIn([&](const User& u, const common::Form&) { return wallet.redeemHistory(u); });
    handlers_["LUDO_HISTORY"] =
        signedIn([&](const User& u, const common::Form&) { return matches.history(u, "ludo"); });
    handlers_["SNAKE_HISTORY"] =
        signedIn([&](const User& u, const common::Form&) { return matches.history(u, "snakes"); });
    handlers_["REWARD_HISTORY"] =
        signedIn([&](const User& u, const common::Form&) { return matches.rewardHistory(u); });
    handlers_["LEADER_BOARD"] =
        signedIn([&](const User&, const common::Form&) { return matches.leaderBoard(); });
    handlers_["TODAY_LEADER_BOARD_SCORE"] =
        signedIn([&](const User&, const common::Form&) { return matches.todayLeaderBoard(); });
    handlers_["COMPLAINT"] = signedIn([&](const User& u, const common::Form& f) {
        s_.db.transact(true, [&](Connection& conn) {
            conn.query(
                "INSERT INTO complaints (user_id, subject, body, email, created_at) "
                "VALUES (?, ?, ?, ?, ?)",
                {std::to_string(u.id), f.get("subject"), f.get("text"), f.get("email"),
                 std::to_string(s_.now())});
        });
        return Reply::ok("Thank you. We will get back to you soon.");
    });
    handlers_["CHALLENGE"] = signedIn([&](const User& u, const common::Form& f) {
        return stored(s_, u, "CHALLENGE", f.get("ROOM_ID"), f.get("OPPONENT_ID"), f.get("COIN"),
                      f.get("FB_ID"));
    });
    handlers_["ChalengeToFb"] = signedIn(
        [&](const User& u, const common::Form& f) {
            return stored(s_, u, "TABLE_OPEN", f.get("room_id"), f.get("id"), "", "");
        },
        "sender_id");
}

ClientApi::Handler ClientApi::signedIn(UserHandler handler, const char* idField) {
    return [this, handler = std::move(handler), idField](const common::Form& f) {
        auto user = accounts_.authenticate(f.get("token"));
        if (!user) return Reply::fail("NOT_VALID", "Your session has ended. Please log in again.");
        if (f.has(idField) && f.get(idField) != std::to_string(user->id))
            return Reply::fail("NOT_ALLOWED", "You can act only for your own account.");
        return handler(*user, f);
    };
}

Reply ClientApi::handle(const common::Form& form) {
    if (!sameSecret(form.get("key"), clientKeyDigest_))
        return Reply::fail("NOT_ALLOWED", "This app is not allowed to use the service.");
    for (const auto& [name, value] : form.fields())
        if (value.size() > s_.settings.limits.maxFieldBytes)
            return Reply::fail("TOO_LARGE", "A field of the request is too long.");
    auto it = handlers_.find(form.get("TAG"));
    if (it == handlers_.end()) return Reply::fail("UNKNOWN", "Unknown operation.");
    try {
        return it->second(form);
    } catch (const std::exception& e) {
        std::clog << "error in " << it->first << ": " << e.what() << std::endl;
        return Reply::fail("ERROR", "Something went wrong. Please try again.");
    }
}

}  // namespace kelvora::api
