// The service file: the checks that keep the app from signing players out, and live reloads.
#include "ServiceConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "TestServer.h"

using kelvora::api::ServiceConfig;
using kelvora::api::ServiceConfigSource;
using nlohmann::json;

namespace {

// Checks how the service file is parsed and reloaded, starting from the project's own
// config/service.json. defaults() reads that file anew on each call, so a test can change its copy
// without touching the next one. One test damages a single value at a time and expects parse to
// throw. The other rewrites a temporary file and compares current() after each refresh(), so its
// steps build on one another.
json defaults() {
    std::ifstream in(std::string(KELVORA_SOURCE_ROOT) + "/config/service.json");
    return json::parse(in);
}

TEST(ServiceConfig, RefusesValuesTheAppCannotRead) {
    struct Case {
        const char* path;
        json value;
    } cases[] = {
        {"/game_constrains/Free", "yes"},
        {"/game_constrains/game_running", json()},
        {"/LUDO_DATA/LUDO", "1.5"},
        {"/SNAKE_DATA/SNAKE_PRIME", "on"},
        {"/SNAKE_DATA/Snake_Status", ""},
        {"/ludo_server/port", json()},
        {"/snake_server/tls", "yes"},
        {"/snake_server/tls", true},
        {"/game_constrains/referral_coin_old_user", "-3"},
    };
    // The untouched file must parse first, or the throws below could come from the file and not
    // from the changed value.
    EXPECT_NO_THROW(ServiceConfig::parse(defaults().dump()));
    json secure = defaults();
    secure["ludo_server"]["tls"] = "1";
    EXPECT_NO_THROW(ServiceConfig::parse(secure.dump())) << "a room server that speaks TLS";
    for (const Case& c : cases) {
        json j = defaults();
        // A null value means the field is removed, not set to null: for /ludo_server/port, port is
        // erased from ludo_server.
        if (c.value.is_null())
            j.at(json::json_pointer(c.path).parent_pointer())
                .erase(json::json_pointer(c.path).back());
        else
            j[json::json_pointer(c.path)] = c.value;
        EXPECT_THROW(ServiceConfig::parse(j.dump()), std::runtime_error) << c.path;
    }
}

TEST(ServiceConfig, ReloadsAChangedFileAndKeepsTheOldOneWhenItIsBad) {
    kelvora::api::test::TempDir dir;
    const std::string path = dir.path() + "/service.json";
    std::ofstream(path) << defaults().dump();
    ServiceConfigSource source(path);
    EXPECT_EQ(source.current()->referralCoins, 25);

    json changed = defaults();
    changed["game_constrains"]["referral_coin_old_user"] = "40";
    // Keeps the two writes from landing on the same time stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The temporary stream closes at the end of the statement, so the text is written out before
    // refresh() reads it.
    std::ofstream(path) << changed.dump();
    EXPECT_EQ(source.refresh(), "");
    EXPECT_EQ(source.current()->referralCoins, 40);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(path) << "{ broken";
    EXPECT_NE(source.refresh(), "");
    // Still 40, the last good value, and not the 25 read at the start.
    EXPECT_EQ(source.current()->referralCoins, 40);
}

}  // namespace
