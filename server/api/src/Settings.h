// Server settings: listening address, keys, limits, hashing cost, from config/api-server.json.
#pragma once

#include <cstdint>
#include <string>

namespace kelvora::api {

// Limits that bound what one request or one user can do.
struct Limits {
    size_t maxBodyBytes = 16384;
    size_t maxFieldBytes = 4096;
    int idleTimeoutSeconds = 30;
    int64_t sessionDays = 30;
    int otpDigits = 6;
    int64_t otpTtlSeconds = 600;
    int64_t otpMaxAttempts = 5;
    int64_t otpPerMobilePerHour = 10;
    int64_t resetGrantSeconds = 600;
    int64_t loginMaxFailures = 5;
    int64_t loginLockSeconds = 900;
    size_t passwordMinLength = 6;
    int64_t minPayment = 10;
    int64_t maxPayment = 100000;
    int64_t minRedeem = 100;
    int64_t maxBookingAmount = 1000000;
    int historyRows = 50;
    int leaderboardRows = 50;
};

// Everything the server reads at start; the service file is re-read while it runs.
struct Settings {
    std::string bind = "127.0.0.1";
    int port = 8480;
    int threads = 0;          // network threads; 0: by the cores this process may use
    int workerThreads = 0;    // threads for hashing and writes; 0: by the cores
    int dbConnections = 0;    // most database connections open at once; 0: by the threads
    bool groupCommit = true;  // many requests' writes in one transaction and one sync
    int commitThreads = 0;    // group commit threads on PostgreSQL; 0: by the cores
    std::string clientKey;
    std::string serverKey;
    std::string serviceFile;
    std::string pagesDir;  // static pages the service file links to (policy, terms, ...)
    std::string sqliteSynchronous = "FULL";
    std::string passwordHashCost = "interactive";  // or "moderate", "min" (tests only)
    int timezoneOffsetMinutes = 330;
    // redis://[[user]:password@]host:port[/db] of the room servers' cluster; empty: hand out
    // the service file's room servers. The nodes last read stay in use this long while Redis
    // does not answer.
    std::string redis;
    // Redis's password in place of one in `redis` (also from KELVORA_REDIS_PASSWORD).
    std::string redisPassword;
    int redisFallbackSeconds = 30;
    Limits limits;

    // Reads the settings file; keys_file and service_file are relative to its folder. Names an
    // older file may use ("listen", "password_hash") are still read.
    // Throws std::runtime_error with a readable message on a missing or bad file.
    static Settings load(const std::string& path);
};

}  // namespace kelvora::api
