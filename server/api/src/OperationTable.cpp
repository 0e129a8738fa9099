#include "OperationTable.h"

#include <iostream>

namespace kelvora::api {

OperationTable::OperationTable(Endpoint endpoint, const Limits& limits, SessionLookup sessions)
    : endpoint_(std::move(endpoint)),
      keyDigest_(secretDigest(endpoint_.key)),
      limits_(limits),
      sessions_(std::move(sessions)) {
    endpoint_.key.clear();  // only the digest is kept
}

void OperationTable::open(const std::string& tag, Handler handler) {
    operations_[tag] = std::move(handler);
}

void OperationTable::signedIn(const std::string& tag, UserHandler handler, const char* idField) {
    operations_[tag] = [this, handler = std::move(handler), idField](const common::Form& f) {
        auto user = sessions_(f.get("token"));
        if (!user) return Reply::fail("NOT_VALID", "Your session has ended. Please log in again.");
        if (f.has(idField) && f.get(idField) != std::to_string(user->id))
            return Reply::fail("NOT_ALLOWED", "You can act only for your own account.");
        return handler(*user, f);
    };
}

Reply OperationTable::handle(const common::Form& form) const {
    if (!sameSecret(form.get(endpoint_.keyField), keyDigest_))
        return Reply::fail("NOT_ALLOWED", endpoint_.wrongKey);
    for (const auto& [name, value] : form.fields()) {
        if (value.size() > limits_.maxFieldBytes)
            return Reply::fail("TOO_LARGE", "A field of the request is too long.");
        // One rule for every field on both engines, checked before anything is stored.
        if (hasControlCharacters(value)) return Reply::fail("INVALID", kControlCharacters);
    }
    const std::string& tag = form.get("TAG");
    auto it = operations_.find(tag);
    if (it == operations_.end()) return Reply::fail("UNKNOWN", "Unknown operation.");
    try {
        return it->second(form);
    } catch (const std::exception& e) {
        std::clog << "error in " << endpoint_.name << " " << tag << ": " << e.what() << std::endl;
        return Reply::fail("ERROR", endpoint_.failed);
    }
}

}  // namespace kelvora::api
