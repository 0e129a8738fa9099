// The leaderboard's countdown: the time left until 23:59:59 of the device's local day, and
// the local clock it reads (replaceable, so tests can stand at any time of day).
#pragma once

#include <functional>
#include <string>

namespace daycountdown {

// "Time Left : HH:MM:SS" for the whole second of the day given (0 is midnight). The target
// is always today's 23:59:59, so just after midnight it moves to the new day's.
std::string timeLeftText(int secondOfDay);

// The device's local time of day, in whole seconds since midnight.
int localSecondOfDay();

// Replaces the local clock; an empty function puts the device's clock back.
void setLocalClock(std::function<int()> clock);

}  // namespace daycountdown
