// The settings file and the keys it points to.
#include "Settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TestServer.h"

using kelvora::api::Settings;

namespace {

// Loads settings from the project's own file and from small files written to a temporary
// directory, and checks the values, the refusals and the older names. Settings::load is given only
// the path of the settings file; the keys come from a keys.json, which the temporary cases put
// beside it. That file therefore has to be in place before load is called.
TEST(Settings, ProjectDefaultsLoadWithBothKeys) {
    Settings s = Settings::load(std::string(KELVORA_SOURCE_ROOT) + "/config/api-server.json");
    EXPECT_EQ(s.port, 8480);
    EXPECT_EQ(s.bind, "127.0.0.1");
    EXPECT_EQ(s.clientKey.size(), 49u);
    EXPECT_FALSE(s.serverKey.empty());
    // Were the two equal, a holder of the client key could also call the operations meant for the
    // server key.
    EXPECT_NE(s.clientKey, s.serverKey);
    EXPECT_EQ(s.sqliteSynchronous, "FULL");
}

TEST(Settings, RefusesFilesItCannotUse) {
    kelvora::api::test::TempDir dir;
    const std::string path = dir.path() + "/api.json";
    struct Case {
        const char* settings;
        const char* keys;  // nullptr: no keys file
    } cases[] = {
        {"{ not json", R"({"client_key":"c","server_key":"s"})"},
        {"{}", nullptr},
        {"{}", R"({"client_key":"c"})"},
        {R"({"limits":{"otp_digits":2}})", R"({"client_key":"c","server_key":"s"})"},
        {R"({"port":"eighty"})", R"({"client_key":"c","server_key":"s"})"},
    };
    for (const Case& c : cases) {
        std::ofstream(path) << c.settings;
        // Removes what the previous case left behind, so that the case with nullptr really runs
        // without a keys file. On the first pass there is nothing to remove, and the failure is
        // ignored.
        std::remove((dir.path() + "/keys.json").c_str());
        if (c.keys) std::ofstream(dir.path() + "/keys.json") << c.keys;
        // The settings text is valid JSON in four of the five cases, so the keys, a range or a
        // type must cause those throws.
        EXPECT_THROW(Settings::load(path), std::runtime_error) << c.settings;
    }
    EXPECT_THROW(Settings::load(dir.path() + "/missing.json"), std::runtime_error);
}

TEST(Settings, FormerNamesOfSettingsAreStillRead) {
    kelvora::api::test::TempDir dir;
    std::ofstream(dir.path() + "/keys.json") << R"({"client_key":"c","server_key":"s"})";
    const std::string path = dir.path() + "/api.json";
    // listen fills bind, and password_hash fills passwordHashCost.
    std::ofstream(path) << R"({"listen":"127.0.0.2","password_hash":"min"})";
    Settings old = Settings::load(path);
    EXPECT_EQ(old.bind, "127.0.0.2");
    EXPECT_EQ(old.passwordHashCost, "min");
    // A file carrying both names means the current one.
    std::ofstream(path) << R"({"listen":"127.0.0.2","bind":"127.0.0.3"})";
    EXPECT_EQ(Settings::load(path).bind, "127.0.0.3");
}

}  // namespace
