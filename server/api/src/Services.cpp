/*
 * Small helpers without shared state: clock and core count, checks of text from outside, and
 * calendar arithmetic with an offset in minutes.
 */
#include "Services.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace kelvora::api {

int64_t systemNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the cores this process may run on, which can be fewer than the
    // machine has.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<int64_t> parseWhole(const std::string& text) {
    // Twelve digits fit std::stoll, so it cannot overflow. Signs and spaces are refused, and "007"
    // gives 7.
    if (text.empty() || text.size() > 12) return std::nullopt;
    if (text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(text);
}

bool hasControlCharacters(std::string_view text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return true;
    return false;
}

bool isMobile(const std::string& text) {
    return text.size() == 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool isEmail(const std::string& text) {
    if (text.size() > 100 || text.find_first_of(" \t\r\n") != std::string::npos) return false;
    size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos)
        return false;
    size_t dot = text.find('.', at + 2);
    return dot != std::string::npos && dot + 1 < text.size();
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string formatTime(int64_t epochSeconds, int offsetMinutes) {
    // Shifting the seconds first lets gmtime_r give local time whatever the process time zone.
    std::time_t t = static_cast<std::time_t>(epochSeconds + int64_t{offsetMinutes} * 60);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return out;
}

int64_t dayStart(int64_t epochSeconds, int offsetMinutes) {
    int64_t offset = int64_t{offsetMinutes} * 60;
    int64_t local = epochSeconds + offset;
    // Division truncates towards zero, so negative times are adjusted to round down: -1 gives day
    // -1. With offset 330, 100000 becomes local 119800, day 1, and the result is 66600.
    int64_t day = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    return day * 86400 - offset;
}

}  // namespace kelvora::api
