/*
 * Turns a chat text into a JSON object and reads typed values from it without throwing on
 * malformed input. parse is the way in and rejects anything but an object; the field readers then
 * look a value up with find and pass it to textOf, integerOf or booleanOf. A missing field and an
 * unreadable value both come back as nothing, so callers that must tell them apart need has.
 */
#include "matchlink/MatchMessage.h"

#include <cctype>
#include <charconv>
#include <limits>

using json = nlohmann::json;

namespace {

// Takes an optional minus sign and digits only: "-12" reads as -12, while "", "-", "+5", " 7" and
// "1.5" give nothing.
std::optional<int> parseDecimal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string_view digits = s.front() == '-' ? s.substr(1) : s;
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    // A value such as 3000000000 fits the long long but not an int, so it is refused rather than
    // cut down.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

// textOr reads json_, so the JSON must be moved in before the tag is taken. A numeric tag becomes
// its decimal text.
MatchMessage::MatchMessage(json j) : json_(std::move(j)) {
    tag_ = textOr("TAG");
}

std::optional<MatchMessage> MatchMessage::parse(std::string_view text) {
    json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return MatchMessage(std::move(j));
}

std::optional<std::string> MatchMessage::textOf(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return std::string(v.get<bool>() ? "true" : "false");
    if (v.is_number()) return v.dump();
    return std::nullopt;
}

std::optional<int> MatchMessage::integerOf(const json& v) {
    if (v.is_number_integer()) {
        auto n = v.get<long long>();
        // An unsigned value beyond the long long range would turn negative in n:
        // 18446744073709551615 becomes -1 and would pass the range test below. It is therefore
        // compared unsigned first.
        if (v.is_number_unsigned() &&
            v.get<unsigned long long>() >
                static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            return std::nullopt;
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(n);
    }
    if (v.is_string()) return parseDecimal(v.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<bool> MatchMessage::booleanOf(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        // Case does not matter, so "True" and "TRUE" both read as true. The numbers 1 and 0, and
        // their text forms, do not count as booleans.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (s == "true") return true;
        if (s == "false") return false;
    }
    return std::nullopt;
}

// The pointer refers into json_ and is valid only as long as this message lives.
const json* MatchMessage::find(std::string_view field) const {
    auto it = json_.find(field);
    return it == json_.end() ? nullptr : &*it;
}

bool MatchMessage::has(std::string_view field) const {
    return find(field) != nullptr;
}

std::optional<std::string> MatchMessage::text(std::string_view field) const {
    const json* v = find(field);
    return v ? textOf(*v) : std::nullopt;
}

// The fallback also applies when the field exists but holds null, an array or an object.
std::string MatchMessage::textOr(std::string_view field, std::string fallback) const {
    auto t = text(field);
    return t ? *t : std::move(fallback);
}

std::optional<int> MatchMessage::integer(std::string_view field) const {
    const json* v = find(field);
    return v ? integerOf(*v) : std::nullopt;
}

std::optional<bool> MatchMessage::boolean(std::string_view field) const {
    const json* v = find(field);
    return v ? booleanOf(*v) : std::nullopt;
}

std::optional<std::vector<json>> MatchMessage::list(std::string_view field) const {
    const json* v = find(field);
    if (!v || !v->is_array()) return std::nullopt;
    return std::vector<json>(v->begin(), v->end());
}

// All or nothing: [1, "2"] gives 1 and 2, but [1, "x"] gives nothing. An empty array gives an
// empty list.
std::optional<std::vector<int>> MatchMessage::integerList(std::string_view field) const {
    const json* v = find(field);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<int> out;
    for (const json& e : *v) {
        auto n = integerOf(e);
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}
