/*
 * Keeps room properties as a list in which a key appears once, and reads either kind of value back
 * as text.
 */
#include "platform/RoomProperties.h"

namespace engine {

namespace {
template <class V>
void put(std::vector<std::pair<std::string, RoomProperties::Value>>& entries,
         const std::string& key, V value) {
    // A repeated key keeps its place: a=1, b=2, then a="x" leaves a="x", b=2.
    for (auto& [k, v] : entries)
        if (k == key) {
            v = std::move(value);
            return;
        }
    entries.emplace_back(key, std::move(value));
}
}  // namespace

RoomProperties& RoomProperties::set(const std::string& key, long long value) {
    put(entries_, key, value);
    return *this;
}

RoomProperties& RoomProperties::set(const std::string& key, std::string value) {
    put(entries_, key, std::move(value));
    return *this;
}

std::optional<std::string> RoomProperties::text(const std::string& key) const {
    // The integer 7 reads as "7", while the text "07" keeps its zero.
    for (const auto& [k, v] : entries_)
        if (k == key)
            return std::holds_alternative<long long>(v) ? std::to_string(std::get<long long>(v))
                                                        : std::get<std::string>(v);
    return std::nullopt;
}

}  // namespace engine
