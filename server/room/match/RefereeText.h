// Small readers and writers shared by the referee's implementation files.
#pragma once

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kelvora::room::referee_detail {

// Match messages carry numbers as decimal text.
inline std::string text(long long v) {
    return std::to_string(v);
}

// Reads an integer sent as a JSON number or as decimal text.
inline std::optional<int> readInt(const nlohmann::ordered_json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) return std::nullopt;
    const auto& v = j[key];
    if (v.is_number_integer()) return v.get<int>();
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    int out = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return out;
}

// A player field, when present, must name the sender (the room already overwrites it; a
// referee that trusted it would let one member act for another).
inline bool claimsSender(const nlohmann::ordered_json& j, const char* key,
                         const std::string& sender) {
    if (!j.contains(key)) return true;
    return j[key].is_string() && j[key].get<std::string>() == sender;
}

}  // namespace kelvora::room::referee_detail
