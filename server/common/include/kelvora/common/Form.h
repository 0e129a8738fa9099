// URL-encoded form bodies (application/x-www-form-urlencoded): parse, look up, build.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvora::common {

// Decodes %XX escapes and '+' as space. Malformed escapes are kept literally.
std::string urlDecode(std::string_view text);

// Encodes everything but unreserved characters (RFC 3986) as %XX.
std::string urlEncode(std::string_view text);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// An ordered list of form fields; a repeated name keeps every value, lookups take the first.
class Form {
  public:
    Form() = default;

    // Parses "a=1&b=2"; fields without '=' get an empty value, empty pieces are skipped.
    static Form parse(std::string_view body);

    void add(std::string name, std::string value);
    bool has(std::string_view name) const;
    // The first value of the field, or "" when it is absent.
    const std::string& get(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

    // Replaces broken UTF-8 in every name and value (see validUtf8).
    void makeValidUtf8();

    // The encoded body, fields in insertion order.
    std::string encode() const;

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace kelvora::common
