/*
 * Turns bytes into Base64 text and back, using the standard alphabet with = as padding. Both
 * directions work through a 24-bit number that holds three bytes or four 6-bit letters, and the
 * decoding table is derived from the encoding alphabet, so the two cannot drift apart. Decoding is
 * strict: faulty text gives no value rather than a partial result.
 */
#include "core/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet at compile time. Entries left at −1 mark bytes that are not letters of it.
// The loop stops at 64 because the array also holds the string's ending null.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = std::int8_t(i);
    return table;
}

constexpr auto kDecode = makeDecodeTable();

}  // namespace

std::string Base64::encode(std::string_view bytes) {
    std::string out;
    // Each started group of three bytes takes four letters: 4 bytes give (4 + 2) / 3 × 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Going through uint8_t matters: where char is signed, a byte above 127 would otherwise
        // spread ones over the higher bits.
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                          std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                          std::uint8_t(bytes[i + 2]);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero. A lone M is 0x4D0000, which gives T, Q and two padding
        // signs: TQ==.
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Empty text decodes to an empty string, which differs from no value. TQ== gives M, but TR== is
// refused because R sets a bit under the padding.
std::optional<std::string> Base64::decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            // Padding is accepted only as the third or fourth letter of the last group. The shift
            // keeps the earlier letters in their places, as if a zero had been read.
            if (c == '=' && last && j >= 2) {
                ++pad;
                n <<= 6;
                continue;
            }
            std::int8_t v = kDecode[static_cast<unsigned char>(c)];
            if (v < 0 || pad > 0) return std::nullopt;  // bad letter, or data after padding
            n = (n << 6) | std::uint32_t(v);
        }
        // Bits under the padding must be zero, so each byte string has one encoding.
        if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) return std::nullopt;
        out += char(n >> 16);
        if (pad < 2) out += char((n >> 8) & 0xFF);
        if (pad < 1) out += char(n & 0xFF);
    }
    return out;
}
