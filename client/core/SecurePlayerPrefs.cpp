/*
 * Keeps texts enciphered under the digest of their key, and integers in plain under the key
 * itself, all in the engine's shared preferences. Text calls turn the key into its MD5 digest and
 * use the pass phrase, which comes from SetPassword() or, before that, from the loaded settings.
 * Each change is saved before the call returns. A text can be read back only under the pass phrase
 * that wrote it.
 */
#include "core/SecurePlayerPrefs.h"

#include <openssl/evp.h>

#include <exception>
#include <iostream>

#include "core/DESEncryption.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"

namespace {

struct PassPhrase {
    std::string value;
    // Tells an empty pass phrase that was handed over from none at all; only the latter falls back
    // to the settings.
    bool set = false;
};

PassPhrase& state() {
    static PassPhrase phrase;
    return phrase;
}

const std::string& passPhrase() {
    PassPhrase& p = state();
    if (!p.set) {
        // Not handed over yet: take the loaded client settings, if any.
        static std::string fromSettings;
        // Read afresh on each call, so settings loaded later count; a reference returned earlier
        // sees the new value too.
        fromSettings = engine::Settings::global().get("pref_pass_phrase");
        return fromSettings;
    }
    return p.value;
}

}  // namespace

void SecurePlayerPrefs::SetPassword(std::string_view phrase) {
    state().value = std::string(phrase);
    state().set = true;
}

const std::string& SecurePlayerPrefs::password() {
    return passPhrase();
}

void SecurePlayerPrefs::SetString(std::string_view key, std::string_view value) {
    try {
        DESEncryption cipher;
        // Enciphering comes before the store is touched: an empty pass phrase throws here, and the
        // old value stays.
        std::string stored = cipher.Encrypt(value, passPhrase());
        auto& prefs = engine::Preferences::shared();
        prefs.setString(GenerateMD5(key), stored);
        prefs.save();
    } catch (const std::exception& e) {
        std::cerr << "SecurePlayerPrefs: value not stored (" << e.what() << ")\n";
    }
}

std::string SecurePlayerPrefs::GetString(std::string_view key) {
    auto& prefs = engine::Preferences::shared();
    std::string digest = GenerateMD5(key);
    if (!prefs.hasKey(digest)) return "";
    std::string stored = prefs.getString(digest);
    if (stored.empty() || passPhrase().empty()) return "";
    std::string plain;
    DESEncryption cipher;
    return cipher.TryDecrypt(stored, passPhrase(), plain) ? plain : std::string();
}

// Yes also for an entry that GetString() answers with "" because it cannot be deciphered.
bool SecurePlayerPrefs::HasKey(std::string_view key) {
    return engine::Preferences::shared().hasKey(GenerateMD5(key));
}

void SecurePlayerPrefs::SetInt(std::string_view key, int value) {
    auto& prefs = engine::Preferences::shared();
    prefs.setInt(key, value);
    prefs.save();
}

int SecurePlayerPrefs::GetInt(std::string_view key) {
    return engine::Preferences::shared().getInt(key, 0);
}

std::string SecurePlayerPrefs::GenerateMD5(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return "";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: a byte of 175 gives 10 and 15, hence "AF", so 16 bytes make 32 digits.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

void SecurePlayerPrefs::DeleteKey(std::string_view key) {
    auto& prefs = engine::Preferences::shared();
    const std::string digest = GenerateMD5(key);
    if (!prefs.hasKey(digest)) return;
    prefs.deleteKey(digest);
    prefs.save();
}

void SecurePlayerPrefs::DeleteAll() {
    auto& prefs = engine::Preferences::shared();
    prefs.deleteAll();
    prefs.save();
}
