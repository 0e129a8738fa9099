/*
 * Checks Base64 encoding and strict decoding against fixed pairs in both directions, and against
 * texts that must be refused.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, RoundTripsTheStandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64::encode(bytes), text);
        EXPECT_EQ(Base64::decode(text), bytes) << text;
    }
}

TEST(Base64, RefusesTextThatIsNotCanonical) {
    // In "Zh==" the h is 33, binary 100001; its low four bits fill no byte, so canonical text
    // needs them zero.
    for (const char* text :
         {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zh==", "Zm9=", "Zm-v", "=Zm9"}) {
        EXPECT_FALSE(Base64::decode(text).has_value()) << text;
    }
}

}  // namespace
