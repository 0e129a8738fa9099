// Operator commands: payouts to review, balances and the ledger audit, manual adjustments,
// ending an account's sessions, and the service file check.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ApiServer.h"

namespace kelvora::api {

// Runs one `kelvora-api admin ...` command; returns the process exit code.
int runAdmin(ApiServer& server, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err);

// Users whose balance differs from the sum of their ledger rows, as "id: balance != sum" lines.
std::vector<std::string> auditLedger(Database& db);

// Usage text of the admin commands.
const char* adminUsage();

}  // namespace kelvora::api
