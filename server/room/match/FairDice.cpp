/*
 * Derives die faces from a 32-byte seed and a running number, and converts seeds to hex and back.
 * roll() passes the stored seed and counter to rollAt(), which keeps no state, so the same seed
 * and number give the same face again. commitmentOf() hashes the raw seed bytes rather than their
 * hex text, so a seed read from text goes through parseSeedHex() first.
 */
#include "match/FairDice.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace kelvora::room {

std::string toHex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

FairDice::FairDice() {
    if (RAND_bytes(seed_.data(), static_cast<int>(seed_.size())) != 1)
        throw std::runtime_error("no cryptographic random source for the dice seed");
}

FairDice::FairDice(const DiceSeed& seed) : seed_(seed) {}

int FairDice::roll() {
    // The old counter value numbers this roll, so a fresh object starts with roll 0.
    return rollAt(seed_, counter_++);
}

std::string FairDice::seedHex() const {
    return toHex(seed_.data(), seed_.size());
}

std::string FairDice::commitmentHex() const {
    return commitmentOf(seed_);
}

std::string FairDice::commitmentOf(const DiceSeed& seed) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(seed.data(), seed.size(), digest);
    return toHex(digest, sizeof digest);
}

int FairDice::rollAt(const DiceSeed& seed, std::uint64_t counter) {
    // Message: counter as 8 bytes big-endian, then a round byte. 252 = 42 * 6 is the largest
    // multiple of 6 that fits a byte, so accepting only bytes below it keeps the faces uniform.
    unsigned char message[9];
    for (int i = 0; i < 8; ++i) message[i] = static_cast<unsigned char>(counter >> (56 - 8 * i));
    // Another round is needed only when no digest byte is below 252; the changed round byte then
    // gives a new digest.
    for (unsigned round = 0;; ++round) {
        message[8] = static_cast<unsigned char>(round);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha256(), seed.data(), static_cast<int>(seed.size()), message, sizeof message,
             digest, &length);
        for (unsigned int i = 0; i < length; ++i)
            if (digest[i] < 252) return 1 + digest[i] % 6;
    }
}

bool FairDice::parseSeedHex(const std::string& hex, DiceSeed& out) {
    if (hex.size() != out.size() * 2) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Written digit pair by digit pair ("a7" gives 10 * 16 + 7 = 167), so a bad digit further
        // on returns false with `out` partly overwritten.
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

}  // namespace kelvora::room
