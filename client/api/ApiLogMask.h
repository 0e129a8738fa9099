// Log-safe copies of API traffic: session tokens, passwords, one-time passwords, keys and
// payout account details are replaced by "***" wherever they appear.
#pragma once

#include <string>

#include "api/ApiRequests.h"

namespace ApiLogMask {

// Whether a field of this name holds a secret (names compared without regard to case).
bool isSecretField(const std::string& name);

// The reply body with every secret field masked, at any depth. A body that is not JSON is
// not shown at all, only its size, since it cannot be masked reliably.
std::string reply(const std::string& body);

// The form as "a=1&b=***" with secret values masked (also inside a JSON text value).
std::string form(const ApiForm& fields);

}  // namespace ApiLogMask
