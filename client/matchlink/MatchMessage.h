// Reading match messages: one room chat text holding a JSON object whose "TAG" names it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A parsed match message. Values are read leniently the way servers send them: an integer
// may arrive as a JSON number or as decimal text, a boolean as true/false or as text.
class MatchMessage {
  public:
    // The message in `text`, or nothing when the text is not a JSON object.
    static std::optional<MatchMessage> parse(std::string_view text);

    // Reads one value of a JSON tree the same lenient way (used for list entries too).
    static std::optional<std::string> textOf(const nlohmann::json& value);
    static std::optional<int> integerOf(const nlohmann::json& value);
    static std::optional<bool> booleanOf(const nlohmann::json& value);

    // The "TAG" field as text ("" when absent).
    const std::string& tag() const { return tag_; }
    bool is(std::string_view tag) const { return tag_ == tag; }
    bool has(std::string_view field) const;

    // A field as text: strings as they are, numbers in decimal, booleans as "true"/"false".
    std::optional<std::string> text(std::string_view field) const;
    // A field as text, or "" when absent or not readable as text.
    std::string textOr(std::string_view field, std::string fallback = "") const;
    // A field that must read as a whole decimal number within 32 bits.
    std::optional<int> integer(std::string_view field) const;
    // A field read as a boolean.
    std::optional<bool> boolean(std::string_view field) const;
    // A field that must be a JSON array; its entries as they are.
    std::optional<std::vector<nlohmann::json>> list(std::string_view field) const;
    // A JSON array whose every entry reads as an integer.
    std::optional<std::vector<int>> integerList(std::string_view field) const;

    const nlohmann::json& body() const { return json_; }

  private:
    explicit MatchMessage(nlohmann::json json);
    const nlohmann::json* find(std::string_view field) const;

    nlohmann::json json_;
    std::string tag_;
};
