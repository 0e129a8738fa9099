/*
 * Checks the preference layer that stores texts enciphered under the MD5 digest of their name, and
 * integers as they are under the plain name. Each test writes through SecurePlayerPrefs and
 * inspects the raw entry in the shared engine::Preferences, or plants a raw entry and reads it
 * back. The openssl helper stands in as the second party for the cipher. Store and pass phrase are
 * both shared state, so the fixture sets them anew before each test.
 */
#include "core/SecurePlayerPrefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/Base64.h"
#include "core/tests/OpensslCli.h"
#include "platform/Preferences.h"

namespace {

const std::string kPhrase = "ABCDEFGHIJKL_";

class SecurePlayerPrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword(kPhrase);
    }
    // Also lets go of the file that the commit test opens, so later code does not write to a
    // folder that has been removed.
    void TearDown() override { engine::Preferences::shared().openInMemory(); }

    static engine::Preferences& backend() { return engine::Preferences::shared(); }
};

// The digest is the name of the stored entry, so a change in its letter case or in the bytes
// hashed would leave existing entries unfound. The last key is hashed as its three UTF-8 bytes.
TEST_F(SecurePlayerPrefsTest, KeyDigestIsUpperCaseHexOfMd5) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"TOKEN", "94C8AA2452BCCD82EE129B46F7C4BE79"},
        {"PLAYER_COIN", "52D760AD4731356080DE5FBF7A311622"},
        {"\xE2\x82\xB9", "990659031C9560E5B37F06B75CA7E94A"},
    };
    for (const auto& [key, digest] : cases) EXPECT_EQ(SecurePlayerPrefs::GenerateMD5(key), digest);
}

TEST_F(SecurePlayerPrefsTest, StoresTextEncipheredUnderTheDigest) {
    SecurePlayerPrefs::SetString("PLAYER_COIN", "250");
    // The plain name must not show up in the store; only the digest does.
    EXPECT_FALSE(backend().hasKey("PLAYER_COIN"));
    std::string stored = backend().getString("52D760AD4731356080DE5FBF7A311622");
    EXPECT_EQ(opensslcli::decipher(kPhrase, stored), "250");
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_COIN"), "250");
    EXPECT_TRUE(SecurePlayerPrefs::HasKey("PLAYER_COIN"));
}

TEST_F(SecurePlayerPrefsTest, ReadsAValueWrittenByAnotherImplementation) {
    // The planted entries use vectors chosen here, so reading must take the vector from the entry
    // itself.
    backend().setString(SecurePlayerPrefs::GenerateMD5("PLAYER_NAME"),
                        opensslcli::encipher(kPhrase, "0011223344556677", "Asha"));
    backend().setString(SecurePlayerPrefs::GenerateMD5("TOKEN"), "AQIDBAUGBwgb640i5JIfNw==");
    EXPECT_EQ(SecurePlayerPrefs::GetString("PLAYER_NAME"), "Asha");
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "hello");
}

TEST_F(SecurePlayerPrefsTest, MissingKeysReadAsEmptyAndZero) {
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "");
    // A missing text and an empty one both read as "", so HasKey is what tells them apart.
    EXPECT_FALSE(SecurePlayerPrefs::HasKey("TOKEN"));
    EXPECT_EQ(SecurePlayerPrefs::GetInt("MUSIC_ON"), 0);
}

TEST_F(SecurePlayerPrefsTest, EmptyTextIsStoredAsOnePaddingBlock) {
    SecurePlayerPrefs::SetString("TOKEN", "");
    EXPECT_TRUE(SecurePlayerPrefs::HasKey("TOKEN"));
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "");
    // 8 bytes of vector and 8 of padding make 16, so an empty value still leaves an entry.
    EXPECT_EQ(Base64::decode(backend().getString(SecurePlayerPrefs::GenerateMD5("TOKEN")))->size(),
              16u);
}

TEST_F(SecurePlayerPrefsTest, EveryWriteDrawsAFreshVector) {
    const std::string digest = SecurePlayerPrefs::GenerateMD5("PLAYER_ID");
    SecurePlayerPrefs::SetString("PLAYER_ID", "42");
    std::string first = backend().getString(digest);
    SecurePlayerPrefs::SetString("PLAYER_ID", "42");
    std::string second = backend().getString(digest);
    // The vector is also the salt of the key, so a new one changes both key and ciphertext
    // although the text is the same.
    EXPECT_NE(first, second);
    EXPECT_EQ(opensslcli::decipher(kPhrase, first), "42");
    EXPECT_EQ(opensslcli::decipher(kPhrase, second), "42");
}

// The two cannot collide, since the text lies under the digest of the name and the integer under
// the name itself.
TEST_F(SecurePlayerPrefsTest, TextAndIntegerOfOneNameAreIndependent) {
    SecurePlayerPrefs::SetString("SOUND_ON", "text");
    SecurePlayerPrefs::SetInt("SOUND_ON", 1);
    EXPECT_EQ(SecurePlayerPrefs::GetString("SOUND_ON"), "text");
    EXPECT_EQ(SecurePlayerPrefs::GetInt("SOUND_ON"), 1);
    EXPECT_EQ(backend().getInt("SOUND_ON"), 1);
}

TEST_F(SecurePlayerPrefsTest, AlteredEntriesNeverReadAsTheOriginal) {
    const std::string digest = SecurePlayerPrefs::GenerateMD5("TOKEN");
    // The known entry "hello" (vector 01..08) with its last byte flipped breaks the padding,
    // and text that is not Base64 is no entry at all: both read as "".
    backend().setString(digest, "AQIDBAUGBwgb640i5JIfNw==");
    ASSERT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "hello");
    for (const char* altered : {"AQIDBAUGBwgb640i5JIfdw==", "not base64!"}) {
        backend().setString(digest, altered);
        EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "") << altered;
        // HasKey only asks whether an entry exists, so it stays true for one that cannot be
        // deciphered.
        EXPECT_TRUE(SecurePlayerPrefs::HasKey("TOKEN"));
    }
    // The cipher has no integrity check, so a flipped byte may decipher to other text; what
    // holds for every byte of every fresh vector is that the original never comes back.
    for (int round = 0; round < 200; ++round) {
        SecurePlayerPrefs::SetString("TOKEN", "secret-token");
        std::string bytes = *Base64::decode(backend().getString(digest));
        // The 12 characters pad to 16 bytes, which with the vector makes 24. Over 200 rounds the
        // index passes each position at least 8 times, so vector and ciphertext are both covered.
        bytes[round % bytes.size()] ^= 0x40;
        backend().setString(digest, Base64::encode(bytes));
        EXPECT_NE(SecurePlayerPrefs::GetString("TOKEN"), "secret-token") << "byte " << round;
    }
}

TEST_F(SecurePlayerPrefsTest, OtherPassPhraseReadsNothingAndEmptyOneWritesNothing) {
    SecurePlayerPrefs::SetString("TOKEN", "t1");
    SecurePlayerPrefs::SetPassword("ZYXWVUTSRQPO_");
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "");

    SecurePlayerPrefs::SetPassword("");
    // With an empty pass phrase the write is dropped without an exception and the earlier entry
    // stays in place.
    SecurePlayerPrefs::SetString("TOKEN", "t2");
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "");
    SecurePlayerPrefs::SetPassword(kPhrase);
    // Getting "t1" back shows that neither the failed reads nor the dropped write touched the
    // entry.
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "t1");
}

TEST_F(SecurePlayerPrefsTest, DeleteAllRemovesTextsAndIntegers) {
    SecurePlayerPrefs::SetString("TOKEN", "t");
    SecurePlayerPrefs::SetInt("MUSIC_ON", 1);
    SecurePlayerPrefs::DeleteAll();
    // Counted in the store itself, because a failed read would also give "" and so could not prove
    // removal.
    EXPECT_EQ(backend().size(), 0u);
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "");
    EXPECT_EQ(SecurePlayerPrefs::GetInt("MUSIC_ON"), 0);
}

// Each write is on disk when it returns, so a value survives the app closing right after.
TEST_F(SecurePlayerPrefsTest, EveryWriteIsCommittedAtOnce) {
    auto dir =
        std::filesystem::temp_directory_path() / ("kelvora-secure-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Moves the shared store from memory to a file; the pass phrase set by the fixture stays in
    // force.
    ASSERT_TRUE(backend().open(dir / "prefs.json"));
    SecurePlayerPrefs::SetString("TOKEN", "abc");
    SecurePlayerPrefs::SetInt("MESSAGE_H", 1);

    // A second Preferences object has nothing in memory from the writes, so what it finds must
    // have come from the file, with no explicit save or close by the writer.
    engine::Preferences reader;
    ASSERT_TRUE(reader.open(dir / "prefs.json"));
    EXPECT_EQ(
        opensslcli::decipher(kPhrase, reader.getString(SecurePlayerPrefs::GenerateMD5("TOKEN"))),
        "abc");
    EXPECT_EQ(reader.getInt("MESSAGE_H"), 1);
    std::filesystem::remove_all(dir);
}

// Reads the JSON directly, without the settings class. Length 13 with one underscore leaves twelve
// letters. Entries written under one phrase do not read under another, so changing the setting
// makes stored texts unreadable.
TEST(PassPhraseSetting, IsThirteenUpperCaseLettersWithOneUnderscore) {
    std::ifstream in(std::string(KELVORA_SOURCE_ROOT) + "/config/client.json");
    auto settings = nlohmann::json::parse(in);
    std::string phrase = settings.at("pref_pass_phrase").get<std::string>();
    EXPECT_EQ(phrase.size(), 13u);
    EXPECT_EQ(std::count(phrase.begin(), phrase.end(), '_'), 1);
    EXPECT_TRUE(std::all_of(phrase.begin(), phrase.end(),
                            [](char c) { return c == '_' || (c >= 'A' && c <= 'Z'); }));
}

}  // namespace
