/*
 * Connects the app's operation tags to the account, wallet and match services, and writes
 * complaints and challenges to the database itself. The constructor fills one operation table: an
 * open entry's handler gets only the form, while a signed-in entry's handler also gets the User.
 * The handlers keep references to the services, so those must outlive this object.
 */
#include "ClientApi.h"

namespace kelvora::api {

namespace {

// Returns the ok reply only after transactFor has returned, so after the commit; a database error
// leaves as an exception instead.
Reply stored(Services& s, const User& user, const char* kind, const std::string& room,
             const std::string& target, const std::string& coin, const std::string& fbId) {
    // The sender is the only owner named, because the target's id is merely stored as a value and
    // no row of that player changes. The job may run again after a race, so it does nothing but
    // this insert.
    s.db.transactFor({user.id}, [&](Connection& conn) {
        conn.query(
            "INSERT INTO challenges (user_id, kind, room_id, target_id, coin, fb_id, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {std::to_string(user.id), kind, room, target, coin, fbId, std::to_string(s.now())});
    });
    return Reply::ok("Sent request successs please wait...");
}

}  // namespace

// Capturing the reference parameters by reference binds the handlers to the objects themselves, so
// they stay valid after the constructor returns.
ClientApi::ClientApi(Services& services, Accounts& accounts, Wallet& wallet, Matches& matches)
    : s_(services),
      table_(
          {"app", "key", services.settings.clientKey, "This app is not allowed to use the service.",
           "Something went wrong. Please try again."},
          services.settings.limits,
          [&accounts](const std::string& token) { return accounts.authenticate(token); }) {
    using Form = common::Form;
    // A new tag runs on a worker thread unless the quick list below names it too. Tags that write
    // through transactFor must stay off that list, since the call blocks until the commit.
    OperationTable& t = table_;
    t.open("USER_EXIST", [&](const Form& f) { return accounts.userExist(f); });
    t.open("OTP", [&](const Form& f) { return accounts.requestOtp(f); });
    t.open("VERIFY_OTP", [&](const Form& f) { return accounts.verifyOtp(f); });
    t.open("LOGIN", [&](const Form& f) { return accounts.login(f); });
    // Open, not signed in: the app signs out whether or not its session still held.
    t.open("LOGOUT", [&](const Form& f) { return accounts.logout(f.get("token")); });
    t.open("FORGET", [&](const Form& f) { return accounts.forget(f); });
    t.open("NEW_PASSWORD", [&](const Form& f) {
        // Signed out (recovery) or signed in (menu): the session only widens what is allowed.
        return accounts.newPassword(f, accounts.authenticate(f.get("token")));
    });
    t.signedIn("USER_INFO", [&](const User& u, const Form&) { return accounts.userInfo(u); });
    t.signedIn("UPDATE_ACCOUNT",
               [&](const User& u, const Form& f) { return accounts.updateAccount(u, f); });
    t.signedIn("MAKE_PAYMENT_REQUEST",
               [&](const User& u, const Form& f) { return wallet.makePaymentRequest(u, f); });
    t.signedIn("ACCOUNT", [&](const User& u, const Form& f) { return wallet.requestPayout(u, f); });
    t.signedIn("PAYMENT_HISTORY",
               [&](const User& u, const Form&) { return wallet.paymentHistory(u); });
    t.signedIn("REDEEM_HISTORY",
               [&](const User& u, const Form&) { return wallet.redeemHistory(u); });
    t.signedIn("LUDO_HISTORY",
               [&](const User& u, const Form&) { return matches.history(u, "ludo"); });
    t.signedIn("SNAKE_HISTORY",
               [&](const User& u, const Form&) { return matches.history(u, "snakes"); });
    t.signedIn("REWARD_HISTORY",
               [&](const User& u, const Form&) { return matches.rewardHistory(u); });
    t.signedIn("GAME_PROFILE", [&](const User& u, const Form&) { return matches.gameProfile(u); });
    t.signedIn("LEADER_BOARD", [&](const User&, const Form&) { return matches.leaderBoard(); });
    t.signedIn("TODAY_LEADER_BOARD_SCORE",
               [&](const User&, const Form&) { return matches.todayLeaderBoard(); });
    // Leaderboards aggregate every match, so they stay off the network threads.
    t.quick({"USER_EXIST", "FORGET", "USER_INFO", "PAYMENT_HISTORY", "REDEEM_HISTORY",
             "LUDO_HISTORY", "SNAKE_HISTORY", "REWARD_HISTORY"});
    // Uses s_ and so captures this: the ClientApi must stay at one address once built.
    t.signedIn("COMPLAINT", [&](const User& u, const Form& f) {
        s_.db.transactFor({u.id}, [&](Connection& conn) {
            conn.query(
                "INSERT INTO complaints (user_id, subject, body, email, created_at) "
                "VALUES (?, ?, ?, ?, ?)",
                {std::to_string(u.id), f.get("subject"), f.get("text"), f.get("email"),
                 std::to_string(s_.now())});
        });
        return Reply::ok("Thank you. We will get back to you soon.");
    });
    t.signedIn("CHALLENGE", [&](const User& u, const Form& f) {
        return stored(s_, u, "CHALLENGE", f.get("ROOM_ID"), f.get("OPPONENT_ID"), f.get("COIN"),
                      f.get("FB_ID"));
    });
    // The tag's spelling is what requests are matched by, so it must stay as it is.
    t.signedIn(
        "ChalengeToFb",
        [&](const User& u, const Form& f) {
            // This form's keys are lower case, unlike CHALLENGE's. It passes no coin or fb_id, so
            // both are stored empty, and the kind tells the two sorts of row apart.
            return stored(s_, u, "TABLE_OPEN", f.get("room_id"), f.get("id"), "", "");
        },
        "sender_id");
}

}  // namespace kelvora::api
