/*
 * Parses a reply body into the envelope and converts single JSON values to text or whole numbers.
 * The json* functions locate a field and leave conversion to their value* counterparts, so a field
 * and a bare array element follow the same rules. Failure is reported through a fallback or an
 * empty optional, not by throwing.
 */
#include "api/ApiReply.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

using nlohmann::json;

std::string valueText(const json& value, const std::string& fallback) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) {
        // Whole numbers print without a fraction; the range check comes first because
        // converting a double outside the 64-bit range is undefined.
        const double d = value.get<double>();
        // The cast back to double detects a fraction: 12.0 survives and prints as "12", while 12.5
        // becomes 12, differs, and is printed by dump() as "12.5". The bounds sit just inside the
        // 64-bit limit of about 9.22e18.
        if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<std::int64_t>(d))) {
            return std::to_string(static_cast<std::int64_t>(d));
        }
        return value.dump();
    }
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return fallback;
}

std::string jsonText(const json& object, const std::string& key, const std::string& fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    return valueText(*it, fallback);
}

// Accepts 12, 12.0 and " 12 " as 12, but refuses 12.5, "12.0", "12a", "", booleans and null.
std::optional<std::int64_t> valueInteger(const json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<std::int64_t>(d))) {
            return static_cast<std::int64_t>(d);
        }
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    std::string_view s = value.get_ref<const std::string&>();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    // strtoll needs a terminated string, which the trimmed view does not guarantee, hence this
    // copy.
    const std::string digits(s);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover error would
    // otherwise reject a good number.
    errno = 0;
    const long long v = std::strtoll(digits.c_str(), &end, 10);
    // Requiring the parse to stop at the very end rejects trailing text, as in "12a" or "1.5".
    if (errno != 0 || end != digits.c_str() + digits.size()) return std::nullopt;
    if (!(std::isdigit(static_cast<unsigned char>(digits.back())))) return std::nullopt;
    return v;
}

std::optional<std::int64_t> jsonInteger(const json& object, const std::string& key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return valueInteger(*it);
}

std::optional<ApiReply> ApiReply::parse(const std::string& body) {
    json root = json::parse(body, nullptr, false);
    if (root.is_discarded()) return std::nullopt;
    ApiReply r;
    r.status = jsonText(root, "status");
    r.message = jsonText(root, "message");
    // The object check comes first because indexing an array or scalar by key throws. "data" is
    // copied, so root must not be moved from until after this line.
    if (root.is_object() && root.contains("data")) r.data = root["data"];
    r.root = std::move(root);
    return r;
}
