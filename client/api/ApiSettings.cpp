/*
 * Loads the API settings and decides which set is in force. Text from a file passes through one
 * JSON reader that insists on the required keys, while current() picks between an explicit
 * override, the engine's settings and the default file. The override lives in a single
 * process-wide slot without locking, so setting or clearing it must not overlap with reads from
 * other threads.
 */
#include "api/ApiSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/Settings.h"

namespace {

// A function-local static is created on first use, so the slot also works when called during
// static initialisation elsewhere.
std::optional<ApiSettings>& slot() {
    static std::optional<ApiSettings> settings;
    return settings;
}

// A value that is not a string counts as missing: a number under a required key throws, and under
// an optional key gives "". The caller must pass an object.
std::string textOf(const nlohmann::json& j, const char* key, bool required) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        if (required) throw std::runtime_error(std::string("missing text setting \"") + key + "\"");
        return "";
    }
    return it->get<std::string>();
}

}  // namespace

// Trailing slashes are dropped first so the join has exactly one: "host//" gives
// "host/app/vp3.4/".
std::string ApiSettings::endpoint() const {
    std::string base = apiBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/app/vp3.4/";
}

ApiSettings ApiSettings::fromJsonText(const std::string& text) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    // Malformed text gives a discarded value, which is not an object either, so this one check
    // covers both cases.
    if (!j.is_object()) throw std::runtime_error("settings are not a JSON object");
    ApiSettings s;
    s.apiBaseUrl = textOf(j, "api_base_url", true);
    s.secondApiBaseUrl = textOf(j, "second_api_base_url", false);
    s.uploadsBaseUrl = textOf(j, "uploads_base_url", true);
    s.clientKey = textOf(j, "client_key", true);
    return s;
}

ApiSettings ApiSettings::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read settings file " + path);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return fromJsonText(text.str());
    } catch (const std::exception& e) {
        // Adds the path, which fromJsonText does not know, to its message.
        throw std::runtime_error(path + ": " + e.what());
    }
}

ApiSettings ApiSettings::current() {
    if (const auto& s = slot()) return *s;
    const engine::Settings& global = engine::Settings::global();
    // The presence of this one key decides whether the engine's settings are used for all four
    // values.
    if (!global.has("api_base_url")) {
        // The file is read once and reused by later calls; if loading throws, the static stays
        // uninitialised and the next call tries again.
        static const ApiSettings fromDefaultFile = load(engine::Settings::defaultFile());
        return fromDefaultFile;
    }
    ApiSettings s;
    s.apiBaseUrl = global.get("api_base_url");
    s.secondApiBaseUrl = global.get("second_api_base_url");
    s.uploadsBaseUrl = global.get("uploads_base_url");
    s.clientKey = global.get("client_key");
    return s;
}

void ApiSettings::setCurrent(ApiSettings settings) {
    slot() = std::move(settings);
}

void ApiSettings::clearCurrent() {
    slot().reset();
}
