// Rupee amounts as the Indian locale writes them: rupee sign, lakh/crore digit grouping and
// two decimals ("100000" gives "₹1,00,000.00").
#pragma once

#include <string>

// Parses text as a decimal number (a point as decimal separator, optional sign and blanks)
// and formats it in hi-IN currency style, rounding half away from zero. Text that is not a
// number comes back unchanged.
std::string formatRupees(const std::string& amount);
