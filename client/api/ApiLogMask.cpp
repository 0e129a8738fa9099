/*
 * Turns API traffic into loggable text by parsing it, overwriting secret values in the parsed tree
 * and printing the tree again. Replies and JSON-valued form fields share one recursive walk, and
 * the walk and the form writer both consult the same name list.
 */
#include "api/ApiLogMask.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

namespace ApiLogMask {

namespace {

const char* const kMask = "***";

// Masks in place. A secret holding an object or array is replaced whole rather than descended
// into, and null stays null so the log still shows that no value came. For example
// {"data":[{"token":"abc","name":"Al"}]} becomes {"data":[{"token":"***","name":"Al"}]}.
void maskTree(nlohmann::ordered_json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (isSecretField(it.key()) && !it->is_null())
                *it = kMask;
            else
                maskTree(*it);
        }
    } else if (j.is_array()) {
        for (auto& item : j) maskTree(item);
    }
}

}  // namespace

bool isSecretField(const std::string& name) {
    // Contact details are masked too: a log travels further than the device.
    static const std::array<const char*, 12> secrets = {
        "token", "password",       "otp",    "key",  "client_key", "server_key", "number", "upi_id",
        "ifsc",  "account_number", "mobile", "email"};
    std::string lower = name;
    // The unsigned char parameter matters because std::tolower is undefined for negative char
    // values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The whole name must match, so "Client_Key" is masked and "keyboard" is not. The array's
    // declared size must equal its entry count, since a spare slot would be a null pointer in this
    // comparison.
    return std::any_of(secrets.begin(), secrets.end(), [&](const char* s) { return lower == s; });
}

std::string reply(const std::string& body) {
    auto j = nlohmann::ordered_json::parse(body, nullptr, false);
    if (j.is_discarded())
        return "(reply that is not JSON, " + std::to_string(body.size()) + " bytes)";
    maskTree(j);
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string form(const ApiForm& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += name + "=";
        if (isSecretField(name)) {
            out += kMask;
            continue;
        }
        auto j = nlohmann::ordered_json::parse(value, nullptr, false);
        // Plain values such as "1.50" also parse as JSON, so only objects and arrays are
        // reprinted; other text is logged exactly as sent.
        if (!j.is_discarded() && j.is_structured()) {
            maskTree(j);
            out += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        } else {
            out += value;
        }
    }
    return out;
}

}  // namespace ApiLogMask
