/*
 * Keeps one process-wide map of string settings, filled from JSON and read with a fallback for
 * absent keys; load() replaces entries of the same name, so overrides given through set() must
 * come after it.
 */
#include "platform/Settings.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace engine {

Settings& Settings::global() {
    static Settings settings;
    return settings;
}

bool Settings::load(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot open settings file " + path;
        return false;
    }
    try {
        auto j = nlohmann::json::parse(in);
        // Numbers, booleans and nested values are kept as their JSON text: 8080 becomes "8080" and
        // true becomes "true".
        for (auto& [k, v] : j.items()) values_[k] = v.is_string() ? v.get<std::string>() : v.dump();
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = path + ": " + e.what();
        return false;
    }
    return true;
}

std::string Settings::get(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

std::string Settings::defaultFile() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("KELVORA_CONFIG"); env && *env) return env;
#ifdef KELVORA_SOURCE_ROOT
    return std::string(KELVORA_SOURCE_ROOT) + "/config/client.json";
#else
    return "config/client.json";
#endif
}

}  // namespace engine
