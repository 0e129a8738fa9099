/*
 * Reads a cell's number from its object name and lets a boolean in the scene data replace the
 * `isSafe` default.
 */
#include "ludo/CellScript.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/GameObject.h"

void CellScript::Awake() {
    cellIndex = numberOf(gameObject().name());
    const nlohmann::json& safe = field("isSafe");
    if (safe.is_boolean()) isSafe = safe.get<bool>();
}

int CellScript::numberOf(const std::string& name) {
    int n = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, n);
    // Comparing ptr with end rejects names such as "12a".
    if (ec != std::errc() || ptr != end || name.empty() || n <= 0) return 0;
    return n;
}
