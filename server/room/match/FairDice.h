// Provably fair dice for one match: a secret seed, its published commitment, and rolls
// derived from the seed and a counter so anyone holding the revealed seed can replay them.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kelvora::room {

using DiceSeed = std::array<unsigned char, 32>;

// The dice of one match. Rolls are HMAC-SHA256(seed, counter) mapped to 1..6 by rejection,
// so every face is equally likely and nothing but the counter chooses a value.
class FairDice {
  public:
    // Draws a fresh seed from the operating system's cryptographic source; throws on failure.
    FairDice();
    explicit FairDice(const DiceSeed& seed);
    // The dice of a match going on elsewhere: `counter` rolls were already made.
    FairDice(const DiceSeed& seed, std::uint64_t counter) : seed_(seed), counter_(counter) {}

    // The next roll (1..6); advances the counter.
    int roll();
    // Number of rolls made so far (the counter of the next roll).
    std::uint64_t count() const { return counter_; }

    const DiceSeed& seed() const { return seed_; }
    std::string seedHex() const;
    // SHA-256 of the seed, lower-case hex: what players see before the first roll.
    std::string commitmentHex() const;

    // The roll with number `counter` for `seed` (pure; used to replay a log).
    static int rollAt(const DiceSeed& seed, std::uint64_t counter);
    static std::string commitmentOf(const DiceSeed& seed);
    // Parses 64 hex digits; false when the text is not exactly that.
    static bool parseSeedHex(const std::string& hex, DiceSeed& out);

  private:
    DiceSeed seed_{};
    std::uint64_t counter_ = 0;
};

// Lower-case hex of raw bytes.
std::string toHex(const unsigned char* data, std::size_t size);

}  // namespace kelvora::room
