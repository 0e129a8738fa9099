// The lobby with the wallet panels on a headless engine, its API server scripted per
// operation (see ScreenTestKit.h), and a signed-in player whose session the tests shape.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "testing/GameManagerFixture.h"
#include "testing/ScreenTestKit.h"

namespace wallettest {

using nlohmann::json;
using screentest::fieldOf;
using screentest::reply;

// The session reply the lobby's top bar loads, changed as a test wants it.
inline std::string sessionReply(const std::function<void(json&)>& change = {}) {
    json r = fullUserInfoReply();
    if (change) change(r);
    return r.dump();
}

struct Lobby {
    screentest::World w;

    // Loads the lobby for a player holding `coins`, and waits for the top bar's session load.
    explicit Lobby(const std::string& coins = "1250",
                   const std::function<void(json&)>& change = {}) {
        w.on("USER_INFO", sessionReply([&](json& r) {
                 r["data"]["user"]["coin"] = coins;
                 if (change) change(r);
             }));
        w.h.load("firstScene");
        SecurePlayerPrefs::SetString("TOKEN", "tok-1");
        w.h.load("LobiScene");
        w.waitFor([&] { return w.sent("USER_INFO").size() == 1; });
        w.settle(80);
    }
    engine::SceneHarness& h() { return w.h; }
    std::string pref(const char* key) const { return SecurePlayerPrefs::GetString(key); }
    // Runs a named operation of the panel's controller, as its caller would.
    void call(const std::string& object, const std::string& operation) {
        for (auto& c : w.h.object(object).controllers())
            if (c->call(operation)) return;
        throw std::runtime_error(object + " has no operation " + operation);
    }
};

}  // namespace wallettest
