/*
 * Reads coin amounts out of stored text and works out what a table pays; balance() goes through
 * wholeNumber(), so a malformed balance counts as 0 coins.
 */
#include "lobby/StakePrice.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "core/SecurePlayerPrefs.h"

namespace stakeprice {

int wholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up and fit an int: "12a" stops early and "99999999999" is out of
    // range, so both give 0, while "-50" gives -50.
    return ec == std::errc() && p == end ? value : 0;
}

int balance() {
    return wholeNumber(SecurePlayerPrefs::GetString("PLAYER_COIN"));
}

double tablePrize(int stake, int seats) {
    const double pot = static_cast<double>(seats) * stake;
    // Stake 10 at two seats: 20 - 2 = 18.
    return pot + pot * (-0.01) * 10;
}

std::string plainNumber(double value) {
    // Below 1e15 a whole double converts to long long exactly.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace stakeprice
