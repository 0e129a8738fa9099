// The app's operations at "/app/vp3.4/", registered in one operation table behind the client
// key, with the session check and the rule that a request acts only for its own user.
#pragma once

#include "Accounts.h"
#include "Matches.h"
#include "OperationTable.h"
#include "Wallet.h"

namespace kelvora::api {

// Dispatches a parsed form by its "TAG".
class ClientApi {
  public:
    ClientApi(Services& services, Accounts& accounts, Wallet& wallet, Matches& matches);
    Reply handle(const common::Form& form) const { return table_.handle(form); }
    bool quick(const common::Form& form) const { return table_.quick(form); }
    void handleQuick(common::Form form, const OperationTable::Done& done,
                     const OperationTable::Resume& resume) const {
        table_.handleQuick(std::move(form), done, resume);
    }
    void lookUpSessionsLater(SessionLookupLater later) {
        table_.lookUpSessionsLater(std::move(later));
    }

  private:
    Services& s_;
    OperationTable table_;
};

}  // namespace kelvora::api
