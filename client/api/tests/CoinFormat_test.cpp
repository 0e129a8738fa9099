/*
 * Checks that formatRupees turns decimal text into a rupee amount with Indian digit grouping, and
 * hands back text it cannot read as a plain decimal.
 */
#include "api/CoinFormat.h"

#include <gtest/gtest.h>

TEST(CoinFormat, IndianGroupingRupeeSignTwoDecimals) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "\u20B90.00"},
        {"250", "\u20B9250.00"},
        {"1000", "\u20B91,000.00"},
        {"100000", "\u20B91,00,000.00"},  // one lakh
        {"2500000.5", "\u20B925,00,000.50"},
        {"10000000", "\u20B91,00,00,000.00"},  // one crore
        {"123456789.129", "\u20B912,34,56,789.13"},
        {"-100000", "-\u20B91,00,000.00"},
        {"-0.5", "-\u20B90.50"},
        {"12.345", "\u20B912.35"},  // half away from zero
        {"-12.345", "-\u20B912.35"},
        {" 42 ", "\u20B942.00"},
        {".5", "\u20B90.50"},
    };
    // The last three digits form one group and the rest go in pairs: 123456789.129 becomes
    // 12,34,56,789 and .129 rounds to .13.
    for (const auto& c : cases) EXPECT_EQ(formatRupees(c.in), c.out) << c.in;
}

TEST(CoinFormat, TextThatIsNotADecimalNumberComesBackUnchanged) {
    for (const char* s : {"", "abc", "1,000", "1e5", "12.3.4", "-", "\u20B95"}) {
        EXPECT_EQ(formatRupees(s), s) << s;
    }
}
