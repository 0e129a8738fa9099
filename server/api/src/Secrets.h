// Random tokens and codes, digests, constant-time comparison and password hashing (libsodium).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace kelvora::api {

// Initialises libsodium once; throws when it cannot.
void initSecrets();

// `bytes` random bytes as lower-case hex.
std::string randomHex(size_t bytes);
// `digits` uniformly random decimal digits.
std::string randomDigits(int digits);
// `length` characters from an alphabet without look-alikes (referral codes).
std::string randomCode(size_t length);
// SHA-256 of the text as lower-case hex.
std::string sha256Hex(std::string_view text);
// The SHA-256 of a secret, kept to compare requests against it.
using SecretDigest = std::array<unsigned char, 32>;
SecretDigest secretDigest(std::string_view secret);
// Equality that takes the same time wherever the texts differ.
bool sameSecret(std::string_view a, std::string_view b);
// Whether `given` has the digest `expected`, in constant time.
bool sameSecret(std::string_view given, const SecretDigest& expected);

// Slow salted password hashes (Argon2id through crypto_pwhash_str).
class PasswordHasher {
  public:
    // `level` is "interactive" (default), "moderate" or "min" (fast, for tests only).
    explicit PasswordHasher(const std::string& level);
    std::string hash(std::string_view password) const;
    bool verify(std::string_view password, const std::string& stored) const;

  private:
    // Each hash takes tens of megabytes: at most one per core runs at a time.
    class Gate;
    unsigned long long ops_;
    size_t mem_;
    std::shared_ptr<Gate> gate_;
};

}  // namespace kelvora::api
