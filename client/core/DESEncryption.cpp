#include "DESEncryption.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <iostream>
#include <memory>
#include <stdexcept>

#include "Base64.h"

namespace {

// DES lives in OpenSSL's legacy provider. It is loaded into a library context of our own
// (together with the default provider, which SHA-1 and the rest need) so the rest of the
// process keeps OpenSSL's ordinary configuration.
class DesCipher {
public:
    static const DesCipher& get() {
        static const DesCipher instance;
        return instance;
    }
    const EVP_CIPHER* cipher() const { return cipher_; }
    const EVP_MD* sha1() const { return sha1_; }

private:
    DesCipher() {
        context_ = OSSL_LIB_CTX_new();
        if (context_ != nullptr) {
            legacy_ = OSSL_PROVIDER_load(context_, "legacy");
            default_ = OSSL_PROVIDER_load(context_, "default");
            cipher_ = EVP_CIPHER_fetch(context_, "DES-CBC", nullptr);
            sha1_ = EVP_MD_fetch(context_, "SHA1", nullptr);
        }
        if (cipher_ == nullptr || sha1_ == nullptr)
            std::cerr << "DESEncryption: DES-CBC is not available (OpenSSL legacy provider)\n";
    }
    ~DesCipher() {
        EVP_CIPHER_free(cipher_);
        EVP_MD_free(sha1_);
        if (legacy_) OSSL_PROVIDER_unload(legacy_);
        if (default_) OSSL_PROVIDER_unload(default_);
        OSSL_LIB_CTX_free(context_);
    }

    OSSL_LIB_CTX* context_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* cipher_ = nullptr;
    EVP_MD* sha1_ = nullptr;
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using Key = std::array<unsigned char, 8>;

bool deriveKey(std::string_view password, const unsigned char* salt, Key& key) {
    const EVP_MD* sha1 = DesCipher::get().sha1();
    return sha1 != nullptr &&
           PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, 8,
                             DESEncryption::Iterations, sha1, int(key.size()), key.data()) == 1;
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
    std::string buffer(in.size() + 8, '\0');
    auto* data = reinterpret_cast<unsigned char*>(buffer.data());
    int written = 0, last = 0;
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
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
            static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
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
        OPENSSL_cleanse(key.data(), key.size());
        throw std::runtime_error("DES encryption failed");
    }
    OPENSSL_cleanse(key.data(), key.size());
    std::string whole(reinterpret_cast<const char*>(vector.data()), vector.size());
    whole += cipherText;
    return Base64::encode(whole);
}

bool DESEncryption::TryDecrypt(std::string_view cipherText, std::string_view password,
                               std::string& plainText) {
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
