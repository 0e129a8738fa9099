// Standard Base64 (RFC 4648 alphabet with "=" padding) for the preference store's values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Encodes and strictly decodes Base64 text.
class Base64 {
  public:
    static std::string encode(std::string_view bytes);
    // The decoded bytes, or nothing when the text is not canonical padded Base64.
    static std::optional<std::string> decode(std::string_view text);
};
