/*
 * Turns a text and a pass phrase into one Base64 string and back. Encrypting draws an 8-byte
 * vector, derives the key with that vector as salt, runs DES-CBC and encodes vector plus
 * ciphertext; decrypting takes the vector back off the front and repeats the derivation. Both
 * directions share deriveKey, runCipher and one process-wide cipher object. Encrypting reports
 * failure by throwing, while decrypting returns false and logs the reason.
 */
#include "core/DESEncryption.h"

// The key derivation runs on OpenSSL's SHA-1 block functions (deprecated as an API, not as
// code): OpenSSL's own PBKDF2 spends most of its time copying contexts, and this one runs
// on every read and write of the store.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "core/Base64.h"

namespace {

// DES lives in OpenSSL's legacy provider. It is loaded into a library context of our own
// (together with the default provider, without which the legacy one is not enough) so the
// rest of the process keeps OpenSSL's ordinary configuration.
class DesCipher {
  public:
    static const DesCipher& get() {
        // Built on first use and kept until exit, so providers load once and a missing cipher is
        // logged once, not per call.
        static const DesCipher instance;
        return instance;
    }
    const EVP_CIPHER* cipher() const { return cipher_; }

  private:
    DesCipher() {
        context_ = OSSL_LIB_CTX_new();
        if (context_ != nullptr) {
            legacy_ = OSSL_PROVIDER_load(context_, "legacy");
            default_ = OSSL_PROVIDER_load(context_, "default");
            cipher_ = EVP_CIPHER_fetch(context_, "DES-CBC", nullptr);
        }
        // The object survives a failed load with a null cipher, which runCipher turns into a plain
        // failure.
        if (cipher_ == nullptr)
            std::cerr << "DESEncryption: DES-CBC is not available (OpenSSL legacy provider)\n";
    }
    ~DesCipher() {
        // Release runs in reverse order of setup: the cipher and the providers belong to the
        // context, so the context goes last.
        EVP_CIPHER_free(cipher_);
        if (legacy_) OSSL_PROVIDER_unload(legacy_);
        if (default_) OSSL_PROVIDER_unload(default_);
        OSSL_LIB_CTX_free(context_);
    }

    OSSL_LIB_CTX* context_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* cipher_ = nullptr;
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using Key = std::array<unsigned char, 8>;

// PBKDF2 (RFC 8018) with HMAC-SHA1 for one 8-byte block: the HMAC pads are hashed once,
// then each round is two SHA-1 blocks from copies of those states.
bool deriveKey(std::string_view password, const unsigned char* salt, Key& key) {
    // HMAC wants a key of exactly one 64-byte block. The zero fill pads a shorter password, and a
    // longer one is replaced by its 20-byte digest followed by 44 zeros.
    unsigned char block[SHA_CBLOCK] = {};
    if (password.size() > sizeof block)
        SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), block);
    else
        std::memcpy(block, password.data(), password.size());
    unsigned char pad[SHA_CBLOCK];
    SHA_CTX inner, outer, work;
    for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x36;
    bool ok = SHA1_Init(&inner) && SHA1_Update(&inner, pad, sizeof pad);
    for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x5c;
    ok = ok && SHA1_Init(&outer) && SHA1_Update(&outer, pad, sizeof pad);

    // The block number, big-endian, that PBKDF2 appends to the salt. One SHA-1 block gives 20
    // bytes, more than the 8-byte key needs, so no block 2 is computed.
    static constexpr unsigned char kFirstBlock[4] = {0, 0, 0, 1};
    unsigned char u[SHA_DIGEST_LENGTH], sum[SHA_DIGEST_LENGTH];
    // Copying the saved state skips rehashing the pad. inner and outer must stay unchanged,
    // because each round starts from them again.
    work = inner;
    ok = ok && SHA1_Update(&work, salt, 8) && SHA1_Update(&work, kFirstBlock, 4) &&
         SHA1_Final(u, &work);
    work = outer;
    ok = ok && SHA1_Update(&work, u, sizeof u) && SHA1_Final(u, &work);
    std::memcpy(sum, u, sizeof sum);
    // Starts at 1 because the first HMAC is already in sum: 1000 iterations mean 999 passes here.
    // Changing the count changes the key, so texts stored earlier would no longer decrypt.
    for (int round = 1; ok && round < DESEncryption::Iterations; ++round) {
        work = inner;
        SHA1_Update(&work, u, sizeof u);
        SHA1_Final(u, &work);
        work = outer;
        SHA1_Update(&work, u, sizeof u);
        SHA1_Final(u, &work);
        for (std::size_t k = 0; k < sizeof sum; ++k) sum[k] ^= u[k];
    }
    std::memcpy(key.data(), sum, key.size());
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on buffers that are not
    // read again. The pads and hash states are wiped too, since they derive from the password.
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(sum, sizeof sum);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&work, sizeof work);
    return ok;
}

// Runs DES-CBC with PKCS#7 padding in either direction; nothing on failure (bad padding).
bool runCipher(bool encrypt, const Key& key, const unsigned char* vector, std::string_view in,
               std::string& out) {
    const EVP_CIPHER* cipher = DesCipher::get().cipher();
    if (cipher == nullptr) return false;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), vector, encrypt ? 1 : 0, nullptr) != 1)
        return false;
    // Padding adds 1 to 8 bytes, so one extra block is enough: 5 bytes become 8, and 8 become 16.
    std::string buffer(in.size() + 8, '\0');
    auto* data = reinterpret_cast<unsigned char*>(buffer.data());
    int written = 0, last = 0;
    // Update may hold back a block, so Final writes after the bytes already produced. When
    // decrypting, Final also checks the padding; out is assigned only after both succeed.
    if (EVP_CipherUpdate(ctx.get(), data, &written,
                         reinterpret_cast<const unsigned char*>(in.data()), int(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), data + written, &last) != 1)
        return false;
    buffer.resize(std::size_t(written + last));
    out = std::move(buffer);
    return true;
}

// Replaces byte sequences that are not UTF-8 with U+FFFD, as a text decoder would.
std::string decodeUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an impossible lead.
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            // The mask keeps the lead byte's payload bits. E2 82 AC has len 3, so E2 & 0F gives 2,
            // and two 6-bit shifts yield U+20AC.
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
            // Smallest code point allowed per length, indexed by len. C0 80 decodes to 0, below
            // 0x80, and is refused as overlong; surrogates and values above 10FFFF are refused as
            // well.
            static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Advances one byte only, so a valid character right after a bad byte is still found.
            // C0 80 therefore becomes two U+FFFD.
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string DESEncryption::Encrypt(std::string_view plainText, std::string_view password) {
    if (password.empty()) throw std::invalid_argument("password");
    Vector vector;
    if (RAND_bytes(vector.data(), int(vector.size())) != 1)
        throw std::runtime_error("no random bytes for the vector");
    return EncryptWithVector(plainText, password, vector);
}

std::string DESEncryption::EncryptWithVector(std::string_view plainText, std::string_view password,
                                             const Vector& vector) {
    if (password.empty()) throw std::invalid_argument("password");
    Key key;
    std::string cipherText;
    if (!deriveKey(password, vector.data(), key) ||
        !runCipher(true, key, vector.data(), plainText, cipherText)) {
        // Key is a plain array that nothing clears on destruction, so it is wiped on the throwing
        // path as well as the normal one.
        OPENSSL_cleanse(key.data(), key.size());
        throw std::runtime_error("DES encryption failed");
    }
    OPENSSL_cleanse(key.data(), key.size());
    // The vector goes first, where TryDecrypt expects it. A 5-byte text gives 8 + 8 = 16 bytes, or
    // 24 Base64 characters.
    std::string whole(reinterpret_cast<const char*>(vector.data()), vector.size());
    whole += cipherText;
    return Base64::encode(whole);
}

bool DESEncryption::TryDecrypt(std::string_view cipherText, std::string_view password,
                               std::string& plainText) {
    // Cleared up front, so the caller sees an empty result whenever false is returned.
    plainText.clear();
    if (cipherText.empty() || password.empty()) return false;
    const char* failure = nullptr;
    std::string bytes;
    if (auto decoded = Base64::decode(cipherText)) {
        bytes = std::move(*decoded);
    } else {
        failure = "not Base64";
    }
    Key key{};
    std::string plain;
    // Must precede the derivation, which reads 8 salt bytes, and substr(8), which throws on a
    // shorter string. Exactly 8 bytes pass, but the empty ciphertext then fails in Final for want
    // of a padding block.
    if (failure == nullptr && bytes.size() < 8) failure = "shorter than the vector";
    if (failure == nullptr) {
        const auto* vector = reinterpret_cast<const unsigned char*>(bytes.data());
        if (!deriveKey(password, vector, key) ||
            !runCipher(false, key, vector, std::string_view(bytes).substr(8), plain))
            failure = "wrong padding or pass phrase";
        OPENSSL_cleanse(key.data(), key.size());
    }
    if (failure != nullptr) {
        // Only the reason: neither the stored text nor the key belongs in a log.
        std::cerr << "DESEncryption: cannot decipher a value (" << failure << ")\n";
        return false;
    }
    plainText = decodeUtf8(plain);
    return true;
}
