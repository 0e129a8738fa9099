/*
 * Turns a reply into its body text: a non-empty raw goes out unchanged, anything else is wrapped
 * in the envelope and dumped compactly.
 */
#include "Reply.h"

namespace kelvora::api {

std::string renderJson(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Reply::body() const {
    if (!raw.empty()) return raw;
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    envelope["status"] = status;
    envelope["message"] = message;
    envelope["data"] = data;
    return renderJson(envelope);
}

}  // namespace kelvora::api
