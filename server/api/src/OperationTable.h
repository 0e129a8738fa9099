// The operations of one endpoint by "TAG", with the rules every request meets before its
// operation runs in one place: the caller's key, field sizes and control characters, the session
// and the caller's own id, and the catch-all that logs a failure and answers "ERROR".
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Reply.h"
#include "Secrets.h"
#include "Services.h"
#include "kelvora/common/Form.h"

namespace kelvora::api {

// Looks up the user of a session token (Accounts::authenticate in the server).
using SessionLookup = std::function<std::optional<User>(const std::string& token)>;
// The same without waiting: `found` runs later, on the looking-up thread; `error` is set when
// the lookup failed.
using SessionLookupLater = std::function<void(
    const std::string& token,
    std::function<void(std::optional<User> user, std::exception_ptr error)> found)>;

// A dispatch table for one endpoint.
class OperationTable {
  public:
    using Handler = std::function<Reply(const common::Form&)>;
    using UserHandler = std::function<Reply(const User&, const common::Form&)>;
    using Done = std::function<void(Reply)>;
    // Runs a piece of work back on the thread that read the request.
    using Resume = std::function<void(std::function<void()>)>;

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

    // Marks operations that answer at once (reads by key, no hash, no write): they run on the
    // network thread that read the request. Everything else runs on a worker, where waiting for
    // a password hash or a commit holds up no other connection.
    void quick(std::initializer_list<const char*> tags);
    bool quick(const common::Form& form) const;
    // Where set, quick signed-in operations look their session up through `later` (which may
    // answer many requests with one query) and resume on their own thread afterwards.
    void lookUpSessionsLater(SessionLookupLater later) { later_ = std::move(later); }

    Reply handle(const common::Form& form) const;
    // Runs a quick operation; `done` gets the reply, at once or after `resume`.
    void handleQuick(common::Form form, const Done& done, const Resume& resume) const;

  private:
    struct Operation {
        Handler open;      // set for open operations
        UserHandler user;  // set for signed-in ones
        const char* idField = nullptr;
    };
    // The refusal every request meets before its operation, or nullopt.
    std::optional<Reply> refusal(const common::Form& form, const Operation*& operation) const;
    Reply forUser(const Operation& op, const std::optional<User>& user,
                  const common::Form& form) const;
    Reply guarded(const std::string& tag, const std::function<Reply()>& run) const;

    Endpoint endpoint_;
    SecretDigest keyDigest_;
    const Limits& limits_;
    SessionLookup sessions_;
    SessionLookupLater later_;
    std::unordered_map<std::string, Operation> operations_;
    std::unordered_set<std::string> quick_;
};

}  // namespace kelvora::api
