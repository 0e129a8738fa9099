/*
 * Runs one table of addresses through the validateEmail of both GameConstantData and GameConstant
 * and expects the same verdict from each. Two more tests, on GameConstantData alone, cover texts
 * that are slow for a backtracking matcher and the limit on length.
 */
#include "core/EmailPattern.h"

#include <gtest/gtest.h>

#include <string>

#include "core/GameConstant.h"
#include "core/GameConstantData.h"

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Case {
    std::string address;
    bool accepted;
    const char* why;
};

// Some literals are split after a hex escape, because a following letter such as the "a" of "and"
// would be taken as another hex digit. The NUL entry passes its length, 14, since a plain literal
// would end at "ab".
const Case kCases[] = {
    {"a@mail.com", true, "one-letter local part"},
    {"ab@mail.com", true, "two word characters"},
    {"first.last@mail.example.co", true, "dotted local part, several labels"},
    {"x_y-z@ab.cd.info", true, "underscore and hyphen; last label of 4 letters"},
    {"ab@b1.in", true, "label with a digit after its first letter"},
    {"ab@mail-box.com", true, "label with a hyphen"},
    {"ab@1.2.3.4", true, "dotted four-number domain"},
    {"ab@255.249.199.0", true, "numbers up to 255"},
    {"\xC3\xB1"
     "and\xC3\xBA@mail.com",
     true, "non-ASCII letters in the local part"},
    {"r\xC3\xA9"
     "my.k@mail.com",
     true, "non-ASCII letter in a dotted local part"},
    {"\xC3\xBC@mail.com", false, "a lone letter must be ASCII"},
    {"1@mail.com", false, "a lone digit"},
    {"ab@a.com", false, "one-character label before the last"},
    {"ab@1b.com", false, "label starting with a digit"},
    {"ab@mail.c", false, "last label of 1 letter"},
    {"ab@mail.comms", false, "last label of 5 letters"},
    {"ab@mail.co1", false, "digit in the last label"},
    {"ab@256.1.1.1", false, "number above 255"},
    {"ab@1.2.3", false, "three numbers"},
    {"ab@m\xC3\xA4il.com", true, "non-ASCII letter inside a label"},
    {"ab@mail.com\n", false, "final newline"},
    {"ab@mail.com ", false, "trailing space"},
    {" ab@mail.com", false, "leading space"},
    {"ab@@mail.com", false, "two at signs"},
    {"ab.@mail.com", false, "local part ending in a dot"},
    {"", false, "empty"},
    {"ab\xFF@mail.com", false, "not UTF-8"},
    {std::string("ab\0cd@mail.com", 14), false, "NUL inside"},
};

TEST(EmailPattern, AcceptsAndRefusesTheAddressForms) {
    for (const auto& c : kCases) {
        EXPECT_EQ(GameConstantData::validateEmail(c.address), c.accepted)
            << c.why << ": " << c.address;
        EXPECT_EQ(GameConstant::validateEmail(c.address), c.accepted) << c.why;
    }
}

// These make a backtracking matcher run for minutes (the first) or forever; the check
// must refuse them as quickly as any other text.
TEST(EmailPattern, RefusesHostileAddressesAtOnce) {
    // Each text looks right until near its end, which is what makes a backtracking matcher try
    // split after split. They also stay within the length limit, the longest being 2 + 250 + 1 =
    // 253 characters, so the length check alone cannot refuse them.
    const std::string hostile[] = {
        "a@" + repeat("aaaa.", 18) + "1",
        "a@" + repeat("aaaa.", 50) + "1",
        repeat("ab.", 80) + "@",
        "a@" + repeat("ab-cd", 40) + ".comm1",
    };
    for (const auto& text : hostile) EXPECT_FALSE(GameConstantData::validateEmail(text)) << text;
}

TEST(EmailPattern, LengthIsCappedAt254) {
    // Builds an otherwise valid address of exactly the given length: 254 gives 245 letters before
    // the 9 characters of the domain. A length below 9 would wrap round in the unsigned
    // subtraction.
    auto address = [](std::size_t length) {
        std::string domain = "@mail.com";
        return std::string(length - domain.size(), 'a') + domain;
    };
    EXPECT_TRUE(GameConstantData::validateEmail(address(254)));
    EXPECT_FALSE(GameConstantData::validateEmail(address(255)));
}

}  // namespace
