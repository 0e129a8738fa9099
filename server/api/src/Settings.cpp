/*
 * Builds the server's settings from two JSON files, the settings file and the keys file it points
 * to. An absent name keeps the default from the struct, while a value that cannot be converted,
 * such as text for a number, ends the load. The caller gets either complete settings or an
 * exception, because the keys and the OTP length are checked before the result is returned.
 */
#include "Settings.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kelvora::api {

namespace {

// The parser sees only a stream, so the path is put in front of its message to tell which of the
// two files is broken.
nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// Reads `name` into `out` when present; `formerName` is what an older settings file may call it.
template <typename T>
void take(const nlohmann::json& j, const char* name, T& out, const char* formerName = nullptr) {
    // When a file holds both names, the current one wins and the former one is ignored.
    if (j.contains(name))
        out = j.at(name).get<T>();
    else if (formerName && j.contains(formerName))
        out = j.at(formerName).get<T>();
}

// Relative names are resolved against the folder of `file`, not the working directory: "keys.json"
// named in config/api-server.json becomes config/keys.json.
std::string besides(const std::string& file, const std::string& name) {
    std::filesystem::path p(name);
    if (p.is_absolute()) return name;
    return (std::filesystem::path(file).parent_path() / p).string();
}

}  // namespace

Settings Settings::load(const std::string& path) {
    nlohmann::json j = readJson(path);
    Settings s;
    try {
        // Settings are lower-case words joined by underscores, named like the room server's.
        take(j, "bind", s.bind, "listen");
        take(j, "port", s.port);
        take(j, "threads", s.threads);
        take(j, "worker_threads", s.workerThreads);
        take(j, "db_connections", s.dbConnections);
        take(j, "group_commit", s.groupCommit);
        take(j, "commit_threads", s.commitThreads);
        take(j, "sqlite_synchronous", s.sqliteSynchronous);
        take(j, "password_hash_cost", s.passwordHashCost, "password_hash");
        take(j, "timezone_offset_minutes", s.timezoneOffsetMinutes);
        take(j, "redis", s.redis);
        take(j, "redis_password", s.redisPassword);
        take(j, "redis_fallback_seconds", s.redisFallbackSeconds);
        std::string keysFile = "keys.json", serviceFile = "service.json",
                    pagesDir = "../server/api/pages";
        take(j, "keys_file", keysFile);
        take(j, "service_file", serviceFile);
        take(j, "pages_dir", pagesDir);
        // The defaults pass through here as well, so they too are relative to the settings file's
        // folder.
        s.serviceFile = besides(path, serviceFile);
        s.pagesDir = besides(path, pagesDir);
        if (j.contains("limits")) {
            const auto& l = j.at("limits");
            Limits& o = s.limits;
            take(l, "max_body_bytes", o.maxBodyBytes);
            take(l, "max_field_bytes", o.maxFieldBytes);
            take(l, "idle_timeout_seconds", o.idleTimeoutSeconds);
            take(l, "session_days", o.sessionDays);
            take(l, "otp_digits", o.otpDigits);
            take(l, "otp_ttl_seconds", o.otpTtlSeconds);
            take(l, "otp_max_attempts", o.otpMaxAttempts);
            take(l, "otp_per_mobile_per_hour", o.otpPerMobilePerHour);
            take(l, "reset_grant_seconds", o.resetGrantSeconds);
            take(l, "login_max_failures", o.loginMaxFailures);
            take(l, "login_lock_seconds", o.loginLockSeconds);
            take(l, "password_min_length", o.passwordMinLength);
            take(l, "min_payment", o.minPayment);
            take(l, "max_payment", o.maxPayment);
            take(l, "min_redeem", o.minRedeem);
            take(l, "max_booking_amount", o.maxBookingAmount);
            take(l, "history_rows", o.historyRows);
            take(l, "leaderboard_rows", o.leaderboardRows);
        }
        // A missing or malformed keys file throws std::runtime_error, which the handler below does
        // not catch, so the message keeps the keys file's own path.
        nlohmann::json keys = readJson(besides(path, keysFile));
        // A missing key reads as empty, so the check after the handler refuses absent and empty
        // keys alike.
        s.clientKey = keys.value("client_key", "");
        s.serverKey = keys.value("server_key", "");
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    if (s.clientKey.empty() || s.serverKey.empty())
        throw std::runtime_error("the keys file needs client_key and server_key");
    if (s.limits.otpDigits < 4 || s.limits.otpDigits > 9)
        throw std::runtime_error("otp_digits must be between 4 and 9");
    return s;
}

}  // namespace kelvora::api
