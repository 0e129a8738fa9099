// The room servers' operations at "/app/v2.7/": token check, fees, prizes, refunds and
// match records, each idempotent by its key, in one operation table behind the server key.
#pragma once

#include <string>

#include "Accounts.h"
#include "Matches.h"
#include "OperationTable.h"

namespace kelvora::api {

// Dispatches a parsed internal form by its "TAG".
class InternalApi {
  public:
    InternalApi(Services& services, Accounts& accounts, Matches& matches);
    Reply handle(const common::Form& form) const { return table_.handle(form); }
    bool quick(const common::Form& form) const { return table_.quick(form); }
    void handleQuick(common::Form form, const OperationTable::Done& done,
                     const OperationTable::Resume& resume) const {
        table_.handleQuick(std::move(form), done, resume);
    }

  private:
    Reply verifyToken(const common::Form& form);
    // TAKE_FEE (negative), PAY_PRIZE, REFUND.
    Reply booking(const common::Form& form, const std::string& kind);

    Services& s_;
    Accounts& accounts_;
    Matches& matches_;
    OperationTable table_;
};

}  // namespace kelvora::api
