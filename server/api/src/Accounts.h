// Accounts: sign-up through one-time passwords, login, sessions, password reset, profile.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Reply.h"
#include "Services.h"
#include "kelvora/common/Form.h"

namespace kelvora::api {

// The account operations of the client API and session lookup for everything else.
class Accounts {
  public:
    explicit Accounts(Services& services);

    // The user of a session token, when the token is known and not expired.
    std::optional<User> authenticate(const std::string& token);
    // The same for many tokens with one PostgreSQL query; one entry per token, in order.
    std::vector<std::optional<User>> authenticateMany(const std::vector<std::string>& tokens);
    std::optional<User> byId(int64_t id);

    Reply userExist(const common::Form& form);
    Reply requestOtp(const common::Form& form);
    Reply verifyOtp(const common::Form& form);
    Reply login(const common::Form& form);
    // Ends the session of `token`; answers OK also when it had ended already.
    Reply logout(const std::string& token);
    // Ends every session of the user; returns how many there were.
    static int64_t endSessions(Connection& conn, int64_t userId);
    Reply forget(const common::Form& form);
    // `sessionUser` is the user of the request's token, if any.
    Reply newPassword(const common::Form& form, const std::optional<User>& sessionUser);
    Reply updateAccount(const User& user, const common::Form& form);
    // The session reply: the user record and the whole service configuration.
    Reply userInfo(const User& user);

  private:
    // Why a sign-up record cannot become an account, or "" when it can.
    std::optional<Reply> checkSignUp(Connection& conn, const std::string& name,
                                     const std::string& email, const std::string& mobile,
                                     const std::string& password, const std::string& parentCode);
    std::optional<User> byIdentifier(Connection& conn, const std::string& mobileOrEmail);
    Reply createAccount(Connection& conn, const std::string& payload);
    // TOO_MANY when the number has had its share of codes this hour.
    Reply rateCheck(Connection& conn, const std::string& mobile, int64_t now);

    Services& s_;
    std::string dummyHash_;  // verified against when the account is unknown, to even out timing
};

}  // namespace kelvora::api
