/*
 * Formats the time left in a day from a given second, and reads that second from the device's
 * local time unless a replacement clock is set.
 */
#include "social/DayCountdown.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace daycountdown {

namespace {

constexpr int kLastSecond = 23 * 3600 + 59 * 60 + 59;

// An empty function means no replacement, so localSecondOfDay() falls through to the device.
std::function<int()>& clockOverride() {
    static std::function<int()> clock;
    return clock;
}

}  // namespace

// For 3661 (01:01:01), 86399 - 3661 leaves 82738, shown as 22:58:58.
std::string timeLeftText(int secondOfDay) {
    int left = kLastSecond - secondOfDay;
    if (left < 0) left = 0;  // a leap second reads as the end of the day
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", left / 3600, left / 60 % 60, left % 60);
    return std::string("Time Left : ") + buf;
}

int localSecondOfDay() {
    if (const auto& clock = clockOverride()) return clock();
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void setLocalClock(std::function<int()> clock) {
    clockOverride() = std::move(clock);
}

}  // namespace daycountdown
