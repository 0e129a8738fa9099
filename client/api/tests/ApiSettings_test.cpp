/*
 * Checks how ApiSettings joins the endpoint address, loads the real client.json from the source
 * tree, and throws std::runtime_error on unusable input.
 */
#include "api/ApiSettings.h"

#include <gtest/gtest.h>

TEST(ApiSettings, EndpointIsTheBaseAddressFollowedByTheApiPath) {
    ApiSettings s;
    // With or without a trailing slash the result is the same, so no double slash appears before
    // app.
    for (const char* base : {"http://127.0.0.1:8480", "http://127.0.0.1:8480/"}) {
        s.apiBaseUrl = base;
        EXPECT_EQ(s.endpoint(), "http://127.0.0.1:8480/app/vp3.4/") << base;
    }
}

TEST(ApiSettings, TheRepositorySettingsFileProvidesEveryKey) {
    const ApiSettings s =
        ApiSettings::load(std::string(KELVORA_SOURCE_ROOT) + "/config/client.json");
    EXPECT_FALSE(s.apiBaseUrl.empty());
    EXPECT_FALSE(s.secondApiBaseUrl.empty());
    EXPECT_NE(s.uploadsBaseUrl.find("/kelvora/admin/uploads/"), std::string::npos);
    EXPECT_EQ(s.clientKey.size(), 49u);
}

TEST(ApiSettings, MissingOrMalformedSettingsAreNamed) {
    try {
        ApiSettings::fromJsonText(
            R"({"api_base_url":"http://127.0.0.1:1","uploads_base_url":"x"})");
        // FAIL returns from the test at once, so the catch block runs only when fromJsonText
        // really threw.
        FAIL() << "a missing client key was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("client_key"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ApiSettings::fromJsonText("[1]"), std::runtime_error);
    EXPECT_THROW(ApiSettings::load("/nonexistent/client.json"), std::runtime_error);
}
