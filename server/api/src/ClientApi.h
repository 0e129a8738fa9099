// The app's operations at "/app/vp3.4/": one dispatch table with the client key check, the
// session check and the rule that a request acts only for its own user.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "Accounts.h"
#include "Matches.h"
#include "Reply.h"
#include "Wallet.h"

namespace kelvora::api {

// Dispatches a parsed form by its "TAG".
class ClientApi {
  public:
    ClientApi(Services& services, Accounts& accounts, Wallet& wallet, Matches& matches);
    Reply handle(const common::Form& form);

  private:
    using Handler = std::function<Reply(const common::Form&)>;
    using UserHandler = std::function<Reply(const User&, const common::Form&)>;
    // Wraps a handler that needs a signed-in user; `idField` names the field that must carry
    // that user's id when present.
    Handler signedIn(UserHandler handler, const char* idField = "user_id");

    Services& s_;
    Accounts& accounts_;
    SecretDigest clientKeyDigest_;
    std::unordered_map<std::string, Handler> handlers_;
};

}  // namespace kelvora::api
