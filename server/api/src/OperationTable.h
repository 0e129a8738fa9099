// The operations of one endpoint by "TAG", with the rules every request meets before its
// operation runs in one place: the caller's key, field sizes and control characters, the session
// and the caller's own id, and the catch-all that logs a failure and answers "ERROR".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "Reply.h"
#include "Secrets.h"
#include "Services.h"
#include "kelvora/common/Form.h"

namespace kelvora::api {

// Looks up the user of a session token (Accounts::authenticate in the server).
using SessionLookup = std::function<std::optional<User>(const std::string& token)>;

// A dispatch table for one endpoint.
class OperationTable {
  public:
    using Handler = std::function<Reply(const common::Form&)>;
    using UserHandler = std::function<Reply(const User&, const common::Form&)>;

    // What tells this endpoint's callers apart and what they are told when refused.
    struct Endpoint {
        std::string name;      // in log lines: "app", "internal"
        std::string keyField;  // the form field carrying the caller's key
        std::string key;       // the key it must carry
        std::string wrongKey;  // message for a missing or wrong key
        std::string failed;    // message when an operation throws
    };

    OperationTable(Endpoint endpoint, const Limits& limits, SessionLookup sessions);

    // An operation anyone holding the endpoint's key may call.
    void open(const std::string& tag, Handler handler);
    // An operation for the user of the request's "token"; when the request carries
    // `idField`, it must be that user's id.
    void signedIn(const std::string& tag, UserHandler handler, const char* idField = "user_id");

    Reply handle(const common::Form& form) const;

  private:
    Endpoint endpoint_;
    SecretDigest keyDigest_;
    const Limits& limits_;
    SessionLookup sessions_;
    std::unordered_map<std::string, Handler> operations_;
};

}  // namespace kelvora::api
