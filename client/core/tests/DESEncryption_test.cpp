/*
 * Checks the text cipher whose stored form is Base64 of an 8-byte vector followed by DES-CBC
 * ciphertext. A fixed vector pins one known answer; then the openssl command reads what the cipher
 * writes and the cipher reads what openssl writes, so a mistake made alike in both directions
 * would still show. The refusal tests expect decryption to return false and empty its output,
 * while encryption with an empty pass phrase throws.
 */
#include "core/DESEncryption.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Base64.h"
#include "core/tests/OpensslCli.h"

namespace {

const std::string kPhrase = "ABCDEFGHIJKL_";
const DESEncryption::Vector kVector = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(DESEncryption, KnownAnswer) {
    // Passing the vector in makes the result repeatable. The five bytes of "hello" take three
    // bytes of padding, so the stored text holds 8 bytes of vector and 8 of ciphertext.
    EXPECT_EQ(DESEncryption::EncryptWithVector("hello", kPhrase, kVector),
              "AQIDBAUGBwgb640i5JIfNw==");
    DESEncryption cipher;
    std::string plain;
    ASSERT_TRUE(cipher.TryDecrypt("AQIDBAUGBwgb640i5JIfNw==", kPhrase, plain));
    EXPECT_EQ(plain, "hello");
}

// Texts at and around the block size, non-ASCII text and the empty text, both ways
// against the openssl command.
TEST(DESEncryption, AgreesWithTheOpensslCommandBothWays) {
    const std::string values[] = {
        "",
        "1234567",
        "12345678",
        "250",
        "\xE2\x82\xB9 \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",
        std::string(1000, 'z')};
    DESEncryption cipher;
    for (const auto& value : values) {
        SCOPED_TRACE(value.substr(0, 20));
        std::string theirs = opensslcli::encipher(kPhrase, "a1b2c3d4e5f60718", value);
        std::string plain;
        ASSERT_TRUE(cipher.TryDecrypt(theirs, kPhrase, plain));
        EXPECT_EQ(plain, value);

        std::string ours = cipher.Encrypt(value, kPhrase);
        EXPECT_EQ(opensslcli::decipher(kPhrase, ours), value);
        // Padding is added even to a full block: 7 bytes give 8 + 8 = 16, but 8 bytes give 8 + 16
        // = 24.
        EXPECT_EQ(Base64::decode(ours)->size(), 8 + (value.size() / 8 + 1) * 8);
    }
}

// Pass phrases up to and past the HMAC block size (a longer key is hashed first).
TEST(DESEncryption, KeyDerivationAgreesForPassPhrasesOfAnyLength) {
    DESEncryption cipher;
    for (std::size_t length : {1u, 13u, 63u, 64u, 65u, 200u}) {
        std::string phrase(length, 'Q');
        phrase[0] = 'A';
        std::string theirs = opensslcli::encipher(phrase, "0807060504030201", "coin 250");
        std::string plain;
        EXPECT_TRUE(cipher.TryDecrypt(theirs, phrase, plain)) << length;
        EXPECT_EQ(plain, "coin 250") << length;
    }
}

TEST(DESEncryption, EmptyPassPhraseIsRefused) {
    DESEncryption cipher;
    try {
        cipher.Encrypt("x", "");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "password");
    }
    // The old content shows that a refused call clears the output rather than leaving it
    // untouched.
    std::string plain = "left over";
    EXPECT_FALSE(cipher.TryDecrypt("AQIDBAUGBwgb640i5JIfNw==", "", plain));
    EXPECT_EQ(plain, "");
    plain = "left over";
    EXPECT_FALSE(cipher.TryDecrypt("", kPhrase, plain));
    EXPECT_EQ(plain, "");
}

// A vector with nothing after it is refused too, since even the empty text enciphers to one block
// of padding. The damaged and wrong-phrase cases use fixed bytes, so their garbled padding is the
// same on each run.
TEST(DESEncryption, UndecipherableTextsFail) {
    std::string good = "AQIDBAUGBwgb640i5JIfNw==";
    std::string flippedLastBlock = *Base64::decode(good);
    flippedLastBlock.back() ^= 0x01;
    struct Case {
        const char* what;
        std::string text;
        std::string phrase;
    } cases[] = {
        {"not Base64", "AQIDBAUG*wgb640i5JIfNw==", kPhrase},
        {"missing padding", "AQIDBAUGBwgb640i5JIfNw", kPhrase},
        {"shorter than the vector", Base64::encode("1234567"), kPhrase},
        {"vector without ciphertext", Base64::encode("12345678"), kPhrase},
        {"flipped byte in the last block", Base64::encode(flippedLastBlock), kPhrase},
        {"wrong pass phrase", good, "ABCDEFGHIJKLM"},
    };
    DESEncryption cipher;
    for (const auto& c : cases) {
        std::string plain = "left over";
        EXPECT_FALSE(cipher.TryDecrypt(c.text, c.phrase, plain)) << c.what;
        EXPECT_EQ(plain, "") << c.what;
    }
}

TEST(DESEncryption, InvalidUtf8DecodesToReplacementCharacters) {
    // 0xFF is not legal in UTF-8 and 0xC3 lacks its second byte; each becomes U+FFFD and
    // decryption still succeeds. The literal is split because "b" would otherwise be read as part
    // of the hex escape.
    std::string stored = DESEncryption::EncryptWithVector(
        "a\xFF"
        "b\xC3",
        kPhrase, kVector);
    DESEncryption cipher;
    std::string plain;
    ASSERT_TRUE(cipher.TryDecrypt(stored, kPhrase, plain));
    EXPECT_EQ(plain,
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

}  // namespace
