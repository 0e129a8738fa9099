// The tables of the service, created on start when missing.
#pragma once

#include "Database.h"

namespace kelvora::api {

// Creates every table and index that does not exist yet.
void ensureSchema(Database& db);

}  // namespace kelvora::api
