// The enciphered preference store: text values under MD5 key digests, DES-enciphered;
// integer values in plain under their own key; every write committed at once.
#pragma once

#include <string>
#include <string_view>

// Process-wide static store over the engine's shared preferences. Its only state is the
// pass phrase, which start-up hands over from the settings ("pref_pass_phrase").
class SecurePlayerPrefs {
  public:
    // Sets the pass phrase every later read and write uses. Until it is set, the loaded
    // client settings' "pref_pass_phrase" is used; with an empty pass phrase texts are
    // neither stored nor read.
    static void SetPassword(std::string_view passPhrase);
    static const std::string& password();

    // Enciphers the value, stores it under the key's digest and commits; never fails
    // towards the caller (on any error the previous stored value stays).
    static void SetString(std::string_view key, std::string_view value);
    // The stored text, or "" when missing, empty or not decipherable.
    static std::string GetString(std::string_view key);
    // Whether an enciphered entry exists for the key.
    static bool HasKey(std::string_view key);
    // Stores the integer in plain under the key itself and commits.
    static void SetInt(std::string_view key, int value);
    // The stored integer, 0 when missing.
    static int GetInt(std::string_view key);
    // 32 upper-case hexadecimal digits of the MD5 digest of the text's UTF-8 bytes.
    static std::string GenerateMD5(std::string_view text);
    // Deletes the enciphered entry of the key, if there is one, and commits.
    static void DeleteKey(std::string_view key);
    // Deletes every entry of the engine's preferences, texts and integers, and commits.
    static void DeleteAll();
};
