// The lobby and the social screens on a headless engine with their API server scripted per
// operation (see ScreenTestKit.h), for a signed-in player whose session the tests shape.
#pragma once

#include <string>
#include <vector>

#include "platform/ControllerRegistry.h"
#include "platform/GameObject.h"
#include "social/SocialControllers.h"
#include "wallet/tests/WalletTestKit.h"

namespace socialtest {

using nlohmann::json;
using screentest::fieldOf;
using screentest::reply;

inline void registerSocial() {
    static const bool once = [] {
        registerSocialControllers(engine::ControllerRegistry::global());
        return true;
    }();
    (void)once;
}

struct SocialRegistered {
    SocialRegistered() { registerSocial(); }
};

// The lobby with the social panels' controllers registered as the app registers them (before
// the lobby loads, hence the first base).
struct Lobby : SocialRegistered, wallettest::Lobby {
    using wallettest::Lobby::Lobby;
};

// The text of a label below an object; "?" when there is none.
inline std::string labelIn(const engine::GameObject& parent, const char* name) {
    auto* o = parent.findDescendant(name);
    return o && o->text() ? o->text()->value : "?";
}

// The rows now under a list container (not the ones being removed), labels per row.
inline std::vector<std::vector<std::string>> rows(engine::SceneHarness& h, const char* list,
                                                  std::initializer_list<const char*> labels) {
    std::vector<std::vector<std::string>> out;
    for (auto& row : h.object(list).children()) {
        if (row->destroyPending() || !row->activeSelf()) continue;
        std::vector<std::string> cells;
        for (const char* name : labels) cells.push_back(labelIn(*row, name));
        out.push_back(cells);
    }
    return out;
}

}  // namespace socialtest
