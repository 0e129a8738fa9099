// The preference store's cipher: DES-CBC with PKCS#7 padding under a PBKDF2-HMAC-SHA1 key.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/IEncryption.h"

// Enciphers texts as Base64 of (8-byte vector, DES-CBC ciphertext), the key derived from
// the pass phrase with the vector as salt, so the stored text carries all it needs.
class DESEncryption : public IEncryption {
  public:
    static constexpr int Iterations = 1000;
    using Vector = std::array<unsigned char, 8>;

    // Draws a fresh random vector for every call.
    std::string Encrypt(std::string_view plainText, std::string_view password) override;
    bool TryDecrypt(std::string_view cipherText, std::string_view password,
                    std::string& plainText) override;

    // Enciphers under a vector the caller chooses (reproducible texts for checks).
    static std::string EncryptWithVector(std::string_view plainText, std::string_view password,
                                         const Vector& vector);
};
