// What the operations share: storage, settings, live service configuration, code sender,
// password hasher and the clock; plus small parsing and formatting helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Database.h"
#include "OtpSender.h"
#include "Secrets.h"
#include "ServiceConfig.h"
#include "Settings.h"

namespace kelvora::api {

class RoomNodes;

using Clock = std::function<int64_t()>;

// Seconds since the epoch from the system clock.
int64_t systemNow();
// The cores this process may run on (its CPU affinity, as taskset sets it), at least 1.
int usableCores();

// The collaborators every operation works with; owned by the server.
struct Services {
    Database& db;
    const Settings& settings;
    ServiceConfigSource& service;
    OtpSender& otp;
    const PasswordHasher& hasher;
    Clock now = systemNow;
    RoomNodes* roomNodes = nullptr;  // set when the room servers' nodes are read from Redis
};

// A signed-in user as the operations see it.
struct User {
    int64_t id = 0;
    std::string name, email, mobile, image, rCode, facebookId;
    int64_t coin = 0;
    std::string accName, accNumber, accIfsc, accMobile, accUpi;
};

// A whole number of coins written with digits only (no sign, no spaces, at most 12 digits).
std::optional<int64_t> parseWhole(const std::string& text);
// Whether the text holds a control character other than tab, line feed and carriage return
// (NUL among them: PostgreSQL would cut the text there while SQLite keeps it, so both refuse).
bool hasControlCharacters(std::string_view text);
// The message of the refusal of such text.
inline constexpr const char* kControlCharacters =
    "Text may not contain control characters other than tabs and line breaks.";
// Exactly ten decimal digits.
bool isMobile(const std::string& text);
// A plain shape check: something@something.something, no spaces.
bool isEmail(const std::string& text);
// Lower-cases ASCII letters.
std::string lowerAscii(std::string text);
// "YYYY-MM-DD HH:MM:SS" in the service's time zone.
std::string formatTime(int64_t epochSeconds, int offsetMinutes);
// Start of the service-local day that holds `epochSeconds`.
int64_t dayStart(int64_t epochSeconds, int offsetMinutes);

}  // namespace kelvora::api
