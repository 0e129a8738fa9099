// The cipher interface of the preference store.
#pragma once

#include <string>
#include <string_view>

// Turns a text into a self-contained enciphered text under a pass phrase, and back.
class IEncryption {
  public:
    virtual ~IEncryption() = default;
    // Enciphers the text; throws std::invalid_argument("password") for an empty pass phrase.
    virtual std::string Encrypt(std::string_view plainText, std::string_view password) = 0;
    // Deciphers into plainText; on any failure answers false and leaves plainText "".
    virtual bool TryDecrypt(std::string_view cipherText, std::string_view password,
                            std::string& plainText) = 0;
};
