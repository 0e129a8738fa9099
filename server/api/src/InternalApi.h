// The room servers' operations at "/app/v2.7/": token check, fees, prizes, refunds and
// match records, each idempotent by its key, all behind the server key.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "Accounts.h"
#include "Matches.h"
#include "Reply.h"

namespace kelvora::api {

// Dispatches a parsed internal form by its "TAG".
class InternalApi {
  public:
    InternalApi(Services& services, Accounts& accounts, Matches& matches);
    Reply handle(const common::Form& form);

  private:
    Reply verifyToken(const common::Form& form);
    // TAKE_FEE (negative), PAY_PRIZE, REFUND.
    Reply booking(const common::Form& form, const std::string& kind);

    Services& s_;
    Accounts& accounts_;
    Matches& matches_;
    SecretDigest serverKeyDigest_;
};

}  // namespace kelvora::api
