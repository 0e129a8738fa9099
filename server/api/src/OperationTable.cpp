/*
 * Finds the handler for a request's TAG and runs it behind the shared checks. Registration fills
 * the table first; it takes no lock, so it belongs before requests are served. handle does
 * everything on the calling thread, while handleQuick can hand the session lookup over and finish
 * in a later callback. Both go through refusal, then forUser for signed-in operations, with
 * guarded around the handler. A pending callback keeps pointers to this table and its entry, so
 * the table must outlive it.
 */
#include "OperationTable.h"

#include <iostream>

namespace kelvora::api {

// The digest is taken from endpoint_, not from the moved-from parameter, which works because
// endpoint_ is declared before keyDigest_. Limits are held by reference and must outlive the
// table.
OperationTable::OperationTable(Endpoint endpoint, const Limits& limits, SessionLookup sessions)
    : endpoint_(std::move(endpoint)),
      keyDigest_(secretDigest(endpoint_.key)),
      limits_(limits),
      sessions_(std::move(sessions)) {
    endpoint_.key.clear();  // only the digest is kept
}

// Registering a tag again replaces its entry. Exactly one handler is set per entry, and dispatch
// tells the kinds apart by whether open is set.
void OperationTable::open(const std::string& tag, Handler handler) {
    operations_[tag] = Operation{std::move(handler), nullptr, nullptr};
}

void OperationTable::signedIn(const std::string& tag, UserHandler handler, const char* idField) {
    operations_[tag] = Operation{nullptr, std::move(handler), idField};
}

void OperationTable::quick(std::initializer_list<const char*> tags) {
    for (const char* tag : tags) quick_.insert(tag);
}

bool OperationTable::quick(const common::Form& form) const {
    const std::string& tag = form.get("TAG");
    return quick_.count(tag) || !operations_.count(tag);  // unknown ones are refused at once
}

// The key is checked first, so a caller without it learns nothing about sizes or tags. A field of
// exactly the maximum size passes. The operation pointer is set only when nullopt is returned.
std::optional<Reply> OperationTable::refusal(const common::Form& form,
                                             const Operation*& operation) const {
    if (!sameSecret(form.get(endpoint_.keyField), keyDigest_))
        return Reply::fail("NOT_ALLOWED", endpoint_.wrongKey);
    for (const auto& [name, value] : form.fields()) {
        if (value.size() > limits_.maxFieldBytes)
            return Reply::fail("TOO_LARGE", "A field of the request is too long.");
        // One rule for every field on both engines, checked before anything is stored.
        if (hasControlCharacters(value)) return Reply::fail("INVALID", kControlCharacters);
    }
    auto it = operations_.find(form.get("TAG"));
    if (it == operations_.end()) return Reply::fail("UNKNOWN", "Unknown operation.");
    operation = &it->second;
    return std::nullopt;
}

Reply OperationTable::forUser(const Operation& op, const std::optional<User>& user,
                              const common::Form& f) const {
    if (!user) return Reply::fail("NOT_VALID", "Your session has ended. Please log in again.");
    // Compared as text, so "007" is refused for user 7. A request without the field passes and
    // acts for the session's user.
    if (f.has(op.idField) && f.get(op.idField) != std::to_string(user->id))
        return Reply::fail("NOT_ALLOWED", "You can act only for your own account.");
    return op.user(*user, f);
}

Reply OperationTable::guarded(const std::string& tag, const std::function<Reply()>& run) const {
    try {
        return run();
    } catch (const std::exception& e) {
        std::clog << "error in " << endpoint_.name << " " << tag << ": " << e.what() << std::endl;
        return Reply::fail("ERROR", endpoint_.failed);
    }
}

Reply OperationTable::handle(const common::Form& form) const {
    const Operation* op = nullptr;
    if (auto refused = refusal(form, op)) return *refused;
    return guarded(form.get("TAG"), [&] {
        return op->open ? op->open(form) : forUser(*op, sessions_(form.get("token")), form);
    });
}

void OperationTable::handleQuick(common::Form form, const Done& done, const Resume& resume) const {
    const Operation* op = nullptr;
    if (auto refused = refusal(form, op)) return done(std::move(*refused));
    const std::string& tag = form.get("TAG");
    // This path finishes before returning, so tag may still refer into form. Once form is moved
    // below, the tag has to be read from request.
    if (op->open || !later_)
        return done(guarded(tag, [&] {
            return op->open ? op->open(form) : forUser(*op, sessions_(form.get("token")), form);
        }));
    // The callbacks can be copied and can run after this method has returned, so they share
    // ownership of the form.
    auto request = std::make_shared<const common::Form>(std::move(form));
    // Covers only a failure to start the lookup. A failure of the lookup itself arrives as error
    // and is rethrown inside guarded, which logs it and replies in the same way.
    try {
        later_(request->get("token"), [this, op, request, done, resume](std::optional<User> user,
                                                                        std::exception_ptr error) {
            resume([this, op, request, done, user = std::move(user), error] {
                done(guarded(request->get("TAG"), [&] {
                    if (error) std::rethrow_exception(error);
                    return forUser(*op, user, *request);
                }));
            });
        });
    } catch (const std::exception& e) {
        std::clog << "error in " << endpoint_.name << " " << request->get("TAG") << ": " << e.what()
                  << std::endl;
        done(Reply::fail("ERROR", endpoint_.failed));
    }
}

}  // namespace kelvora::api
