// Its own program: the pass phrase must never have been handed over explicitly here.
#include <gtest/gtest.h>

#include "core/SecurePlayerPrefs.h"
#include "core/tests/OpensslCli.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"

namespace {

TEST(PassPhraseFromSettings, LoadedClientSettingsSupplyThePassPhraseUntilOneIsSet) {
    // An empty store in memory keeps the user's real preferences out of the test.
    engine::Preferences::shared().openInMemory();
    ASSERT_TRUE(
        engine::Settings::global().load(std::string(KELVORA_SOURCE_ROOT) + "/config/client.json"));
    const std::string phrase = engine::Settings::global().get("pref_pass_phrase");
    ASSERT_FALSE(phrase.empty());

    SecurePlayerPrefs::SetString("TOKEN", "from-settings");
    std::string stored =
        engine::Preferences::shared().getString(SecurePlayerPrefs::GenerateMD5("TOKEN"));
    // No SetPassword call has been made yet, so deciphering with the phrase from the settings
    // shows that the write used it.
    EXPECT_EQ(opensslcli::decipher(phrase, stored), "from-settings");

    SecurePlayerPrefs::SetPassword("ABCDEFGHIJKL_");
    // The explicit phrase now takes precedence, and the entry written under the other one reads as
    // empty.
    EXPECT_EQ(SecurePlayerPrefs::GetString("TOKEN"), "");
    engine::Preferences::shared().openInMemory();
}

}  // namespace
