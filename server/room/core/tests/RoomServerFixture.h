// A room server (plain chat rooms) and a fake account service on loopback, with helpers
// to sign in players.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/RoomServerHost.h"
#include "plugin/ChatRoomGame.h"
#include "testing/FakeApiServer.h"
#include "testing/RoomTestClient.h"

namespace kelvora::room::testing {

class RoomServerFixture : public ::testing::Test {
  protected:
    void SetUp() override { startServer(); }
    // The server stops before test members go: games may point at them.
    void TearDown() override { host.reset(); }

    void startServer(std::chrono::seconds allowance = std::chrono::seconds(120),
                     RoomGameFactory factory = chatRoomFactory()) {
        host.reset();
        RoomServerSettings s;
        s.api_url = api.baseUrl();
        s.server_key = api.serverKey();
        s.recovery_allowance = allowance;
        s.game = "ludo";
        s.threads = threads;
        settings_hook(s);
        host = std::make_unique<RoomServerHost>(s, std::move(factory));
        host->start();
    }
    virtual void settings_hook(RoomServerSettings&) {}

    // A signed-in client of user `id` (token "tok-<id>").
    std::unique_ptr<RoomTestClient> player(const std::string& id) {
        api.addUser("tok-" + id, Account{id, "Name" + id, "AVTAR-1", 500, 12, 3});
        auto c = std::make_unique<RoomTestClient>("127.0.0.1", host->port());
        EXPECT_EQ(c->connect(id, "tok-" + id), 0) << "player " << id;
        return c;
    }

    // Properties of a public one-on-one table.
    static Json table(int fee = 10, int prize = 18, const std::string& limit = "2", int type = 1) {
        return Json{{"GameType", type},
                    {"GAME_ENTRY", fee},
                    {"GAME_PRICE", prize},
                    {"UserLimit", limit},
                    {"DOMAIN", "http://127.0.0.1:8480/app/v2.7/"}};
    }

    static int code(const Json& result) { return result.value("code", -1); }

    FakeApiServer api;
    int threads = 0;  // event loops of the next startServer(); 0: one per usable core
    std::unique_ptr<RoomServerHost> host;
};

inline auto op(const std::string& name) {
    return [name](const Json& j) { return j.value("op", "") == name; };
}

}  // namespace kelvora::room::testing
