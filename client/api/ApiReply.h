// Reading API replies: the envelope ("status", "message", "data") and lenient field readers,
// since the server may send a number either as a JSON number or as a string.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// A field (or, for value*, a value) as text: strings as they are, numbers in decimal, booleans as
// "true"/"false"; the fallback for an absent field, null, or a non-object container.
std::string jsonText(const nlohmann::json& object, const std::string& key,
                     const std::string& fallback = "");
std::string valueText(const nlohmann::json& value, const std::string& fallback = "");

// A field as a whole number: a JSON integer, a float with no fraction, or a string that is
// exactly a decimal integer (surrounding blanks allowed). Nothing otherwise.
std::optional<std::int64_t> jsonInteger(const nlohmann::json& object, const std::string& key);
std::optional<std::int64_t> valueInteger(const nlohmann::json& value);

// The envelope every reply comes in.
struct ApiReply {
    nlohmann::json root;
    std::string status;
    std::string message;
    nlohmann::json data;  // null when absent

    bool ok() const { return status == "OK"; }

    // Nothing when the body is not JSON at all; a JSON value that is not an object gives an
    // envelope with empty status.
    static std::optional<ApiReply> parse(const std::string& body);
};
