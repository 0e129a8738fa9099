/*
 * Checks the binary form of a player update: three 32-bit integers, low byte first, followed by a
 * player id in UTF-16 that is handed out as UTF-8. Inputs are built from the encoder plus a
 * hand-written id, then decoded, and malformed input must decode to nothing.
 */
#include "matchlink/PeerUpdate.h"

#include <gtest/gtest.h>

namespace {

// Appends each UTF-16 unit low byte first, so u'1' (0x0031) becomes 31 00. Surrogates go through
// unchanged, which lets a test build broken ids.
std::vector<std::uint8_t> withId(std::array<int, 3> values, std::u16string id) {
    auto bytes = PeerUpdate::encodeValues(values);
    for (char16_t c : id) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

TEST(PeerUpdate, DecodesLittleEndianValuesAndUtf16Id) {
    auto u = PeerUpdate::decode(withId({1, -2, 0x01020304}, u"1729"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->values, (std::array<int, 3>{1, -2, 0x01020304}));
    EXPECT_EQ(u->playerId, "1729");
    // The low byte comes first on the wire.
    EXPECT_EQ(PeerUpdate::encodeValues({0x01020304, 0, 0})[0], 0x04);
}

TEST(PeerUpdate, NonAsciiIdsBecomeUtf8) {
    // U+1F600 travels as two units, D83D DE00, and must be joined into one four-byte UTF-8
    // sequence.
    auto u = PeerUpdate::decode(withId({0, 0, 0}, u"\u00e9\U0001F600"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->playerId, "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(PeerUpdate, MalformedUpdatesDecodeToNothing) {
    std::vector<std::vector<std::uint8_t>> cases = {
        {},                                // empty
        std::vector<std::uint8_t>(11, 0),  // short of three integers
        withId({0, 0, 0}, u"\xD83D"),      // lone high surrogate
        withId({0, 0, 0}, u"\xDE00"),      // lone low surrogate
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(PeerUpdate::decode(cases[i])) << "case " << i;
    // Twelve bytes are exactly the three integers, so this is valid with an empty id; eleven is
    // not.
    auto bare = PeerUpdate::decode(std::vector<std::uint8_t>(12, 0));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->playerId, "");
}

TEST(PeerUpdate, AStrayLastByteIsNotPartOfTheId) {
    auto odd = withId({5, 0, 0}, u"17");
    odd.push_back(0x37);
    auto u = PeerUpdate::decode(odd);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->playerId, "17");
    EXPECT_EQ(u->values[0], 5);
}

}  // namespace
