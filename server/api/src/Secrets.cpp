/*
 * Makes random tokens and codes, digests, secret comparisons and password hashes with libsodium.
 * initSecrets must run before the other functions are used. Password work passes through a gate
 * shared by the copies of a PasswordHasher: a GatePass takes a place before the costly call and
 * gives it back on return or throw.
 */
#include "Secrets.h"

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kelvora::api {

void initSecrets() {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure and
    // repeated calls do no harm.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

std::string randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a closing zero: 16 bytes need 33 characters, and pop_back leaves
    // 32.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                   raw.size());
    hex.pop_back();
    return hex;
}

std::string randomDigits(int digits) {
    std::string out;
    // The result stays text, so leading zeros count: "004217" has six digits.
    for (int i = 0; i < digits; ++i) out += static_cast<char>('0' + randombytes_uniform(10));
    return out;
}

std::string randomCode(size_t length) {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    // sizeof counts the closing zero, hence the minus one; the 32 characters have indexes 0 to 31.
    for (size_t i = 0; i < length; ++i) out += alphabet[randombytes_uniform(sizeof(alphabet) - 1)];
    return out;
}

std::string sha256Hex(std::string_view text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

bool sameSecret(std::string_view a, std::string_view b) {
    // Compare digests so that the length of the secret does not leak either.
    unsigned char da[crypto_hash_sha256_BYTES], db[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(da, reinterpret_cast<const unsigned char*>(a.data()), a.size());
    crypto_hash_sha256(db, reinterpret_cast<const unsigned char*>(b.data()), b.size());
    return sodium_memcmp(da, db, sizeof da) == 0;
}

SecretDigest secretDigest(std::string_view secret) {
    SecretDigest d;
    crypto_hash_sha256(d.data(), reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size());
    return d;
}

bool sameSecret(std::string_view given, const SecretDigest& expected) {
    SecretDigest d = secretDigest(given);
    return sodium_memcmp(d.data(), expected.data(), d.size()) == 0;
}

class PasswordHasher::Gate {
  public:
    // hardware_concurrency may return 0, which would leave every caller waiting forever.
    Gate() : free_(std::max(1u, std::thread::hardware_concurrency())) {}
    void enter() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return free_ > 0; });
        --free_;
    }
    void leave() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        opened_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    unsigned free_;
};

namespace {
// Holds a place at the gate for one hash.
template <typename G>
class GatePass {
  public:
    explicit GatePass(G& gate) : gate_(gate) { gate_.enter(); }
    ~GatePass() { gate_.leave(); }
    GatePass(const GatePass&) = delete;
    GatePass& operator=(const GatePass&) = delete;

  private:
    G& gate_;
};
}  // namespace

// Any level other than "min" and "moderate" gets the interactive limits.
PasswordHasher::PasswordHasher(const std::string& level) : gate_(std::make_shared<Gate>()) {
    if (level == "min") {
        ops_ = crypto_pwhash_OPSLIMIT_MIN;
        mem_ = crypto_pwhash_MEMLIMIT_MIN;
    } else if (level == "moderate") {
        ops_ = crypto_pwhash_OPSLIMIT_MODERATE;
        mem_ = crypto_pwhash_MEMLIMIT_MODERATE;
    } else {
        ops_ = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        mem_ = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    }
}

std::string PasswordHasher::hash(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES];
    GatePass pass(*gate_);
    if (crypto_pwhash_str(out, password.data(), password.size(), ops_, mem_) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    // The text holds the salt and the limits beside the hash, so verify needs neither, and hashes
    // made at another level still verify.
    return out;
}

bool PasswordHasher::verify(std::string_view password, const std::string& stored) const {
    // Verifying computes the hash again at its stored cost, so it needs a place too.
    GatePass pass(*gate_);
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

}  // namespace kelvora::api
