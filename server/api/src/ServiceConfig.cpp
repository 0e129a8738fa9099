/*
 * Reads the service file, checks it and renders the JSON pieces that replies reuse. load reads the
 * text and parse validates it before building a ServiceConfig, which is then shared as const.
 * ServiceConfigSource holds the current copy and replaces the pointer under its mutex, so a reader
 * keeps the copy it took even after a refresh. A file that fails any check throws: at construction
 * this reaches the caller, while refresh turns it into text and keeps the old copy.
 */
#include "ServiceConfig.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace kelvora::api {

namespace {

using ordered = nlohmann::ordered_json;

// Values the client reads as whole numbers must really be whole numbers.
void requireInteger(const ordered& block, const char* blockName, const char* field) {
    if (!block.contains(field))
        throw std::runtime_error(std::string(blockName) + "." + field + " is missing");
    const auto& v = block.at(field);
    if (v.is_number_integer()) return;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
        // A string may have up to 11 characters with an optional minus: "-5" passes, "-" and "" do
        // not. The limit also keeps std::stoll in parse within range.
        if (s.size() > start && s.size() < 12 &&
            s.find_first_not_of("0123456789", start) == std::string::npos)
            return;
    }
    throw std::runtime_error(std::string(blockName) + "." + field + " must be a whole number");
}

void requireServer(const ordered& j, const char* name) {
    if (!j.contains(name) || !j.at(name).is_object())
        throw std::runtime_error(std::string(name) + " is missing");
    // Only the presence of key, ipaddress and port is checked, not their type. tls must be a
    // string, so the number 1 is refused.
    const auto& s = j.at(name);
    for (const char* f : {"key", "ipaddress", "port"})
        if (!s.contains(f)) throw std::runtime_error(std::string(name) + "." + f + " is missing");
    // Optional: "1" when the room server speaks TLS (wss), "0" or absent when it is plain.
    if (s.contains("tls") && s.at("tls") != "0" && s.at("tls") != "1")
        throw std::runtime_error(std::string(name) + ".tls must be \"0\" or \"1\"");
}

int64_t modificationStamp(const std::string& path) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(path, ec);
    // An unreadable time counts as 0 instead of throwing. If the file vanishes, the stamp differs
    // from the stored one, so refresh tries to load it and reports the error.
    if (ec) return 0;
    return static_cast<int64_t>(t.time_since_epoch().count());
}

}  // namespace

std::shared_ptr<const ServiceConfig> ServiceConfig::parse(const std::string& text) {
    ordered j;
    try {
        j = ordered::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // The library's exceptions do not derive from std::runtime_error, which callers are
        // promised.
        throw std::runtime_error(e.what());
    }
    if (!j.is_object()) throw std::runtime_error("the service file must hold one object");
    for (const char* block : {"game_constrains", "LUDO_DATA", "SNAKE_DATA"})
        if (!j.contains(block) || !j.at(block).is_object())
            throw std::runtime_error(std::string(block) + " is missing");
    const auto& gc = j.at("game_constrains");
    for (const char* f : {"Free", "NoticeBoard", "game_running", "referral_coin_old_user"})
        requireInteger(gc, "game_constrains", f);
    for (const char* f : {"LUDO", "LUDO_GOLD"}) requireInteger(j.at("LUDO_DATA"), "LUDO_DATA", f);
    for (const char* f : {"SNAKE", "SNAKE_GOLD", "SNAKE_PRIME", "Snake_Status"})
        requireInteger(j.at("SNAKE_DATA"), "SNAKE_DATA", f);
    requireServer(j, "ludo_server");
    requireServer(j, "snake_server");

    auto config = std::make_shared<ServiceConfig>();
    const auto& referral = gc.at("referral_coin_old_user");
    // requireInteger has already accepted this value as a number or a short digit string, so
    // neither conversion meets other text.
    config->referralCoins =
        referral.is_string() ? std::stoll(referral.get<std::string>()) : referral.get<int64_t>();
    if (config->referralCoins < 0) throw std::runtime_error("referral_coin_old_user is negative");
    if (gc.contains("leaderBoard") && gc.at("leaderBoard").is_array()) {
        // Strings are taken without quotes, since dump would add them: both "500" and 500 become
        // 500.
        for (const auto& prize : gc.at("leaderBoard"))
            config->leaderBoardPrizes.push_back(prize.is_string() ? prize.get<std::string>()
                                                                  : prize.dump());
    }
    // An ordered object keeps its keys as inserted: offers, ludo_server, snake_server. The
    // separate parts below are dumped from it, so they match gameInfoJson exactly.
    ordered info = ordered::object();
    info["offers"] = j.contains("offers") ? j.at("offers") : ordered::array();
    info["ludo_server"] = j.at("ludo_server");
    info["snake_server"] = j.at("snake_server");
    config->gameConstrainsJson = gc.dump();
    config->gameInfoJson = info.dump();
    config->offersJson = info["offers"].dump();
    config->ludoServerJson = info["ludo_server"].dump();
    config->snakeServerJson = info["snake_server"].dump();
    config->ludoKeyJson = info["ludo_server"]["key"].dump();
    config->snakeKeyJson = info["snake_server"]["key"].dump();
    config->ludoDataJson = j.at("LUDO_DATA").dump();
    config->snakeDataJson = j.at("SNAKE_DATA").dump();
    return config;
}

std::shared_ptr<const ServiceConfig> ServiceConfig::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return parse(text.str());
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

ServiceConfigSource::ServiceConfigSource(std::string path) : path_(std::move(path)) {
    // The stamp is taken before the file is read. If the file changes in between, the stored stamp
    // is the older one and the next refresh reads it again; the reverse order could miss that
    // change.
    stamp_ = modificationStamp(path_);
    config_ = ServiceConfig::load(path_);
}

std::shared_ptr<const ServiceConfig> ServiceConfigSource::current() const {
    std::lock_guard lock(mutex_);
    return config_;
}

std::string ServiceConfigSource::refresh() {
    int64_t stamp = modificationStamp(path_);
    {
        std::lock_guard lock(mutex_);
        // Any difference counts, so a file replaced by one with an older time is read too.
        if (stamp == stamp_) return "";
    }
    try {
        // Loading happens without the lock, so current() does not wait for the disk. If it throws,
        // config_ has not been touched.
        auto fresh = ServiceConfig::load(path_);
        std::lock_guard lock(mutex_);
        config_ = std::move(fresh);
        stamp_ = stamp;
        return "";
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        stamp_ = stamp;  // report a bad file once, not on every check
        return e.what();
    }
}

}  // namespace kelvora::api
