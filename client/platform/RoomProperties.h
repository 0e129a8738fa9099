// Room properties: the key/value pairs a room is created with and found by.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// Room properties in the order they were given; values are integers or text, and the
// server compares them as text (2 equals "2").
class RoomProperties {
  public:
    using Value = std::variant<long long, std::string>;

    RoomProperties& set(const std::string& key, long long value);
    RoomProperties& set(const std::string& key, int value) { return set(key, (long long)value); }
    RoomProperties& set(const std::string& key, std::string value);
    RoomProperties& set(const std::string& key, const char* value) {
        return set(key, std::string(value));
    }
    // The value as the server compares it, or nothing when absent.
    std::optional<std::string> text(const std::string& key) const;
    const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }
    bool operator==(const RoomProperties&) const = default;

  private:
    std::vector<std::pair<std::string, Value>> entries_;
};

}  // namespace engine
