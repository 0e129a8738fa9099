// Every object a controller of these screens binds to exists, and every button calls an
// operation its target really offers; a misspelt name in scene data fails here, not on a
// phone.
#include <gtest/gtest.h>

#include "platform/Behaviour.h"
#include "social/SocialControllers.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace {

const char* const kScenes[] = {"firstScene", "LoginScene", "CreateAccount",
                               "LobiScene",  "ShareApp",   "ComplaintScene"};

// The lobby's leaderboard, offers and invite panels and the share and complaint screens.
[[maybe_unused]] const bool kSocialRegistered = [] {
    registerSocialControllers(engine::ControllerRegistry::global());
    return true;
}();

void showWithParents(engine::GameObject* o) {
    for (; o; o = o->parent()) o->setActive(true);
}

// Shows every object that carries controllers, so that all of them have woken up.
void wakeAll(World& w, bool longLivedToo) {
    std::vector<engine::GameObject*> holders;
    w.h.engine().forEachObject([&](engine::GameObject& o) {
        if (!o.controllers().empty() && (longLivedToo || !o.longLived())) holders.push_back(&o);
    });
    for (auto* o : holders) showWithParents(o);
    w.h.frames(1);
}

TEST(SceneBindings, EveryControllerFindsWhatItBindsTo) {
    for (const char* scene : kScenes) {
        World w;
        w.h.load(scene);
        wakeAll(w, false);  // hidden panels wake when first shown
        w.h.engine().forEachObject([&](engine::GameObject& o) {
            if (o.longLived()) return;
            for (const auto& c : o.controllers())
                for (const auto& field : c->neededRefs())
                    EXPECT_NE(c->ref(field), nullptr) << scene << ": " << o.name() << "." << field;
        });
    }
}

void collectCalls(engine::SceneLibrary& lib, const nlohmann::json& desc,
                  std::vector<std::pair<std::string, std::string>>& out) {
    if (desc.contains("template")) {
        auto doc = lib.document(desc["template"].get<std::string>());
        collectCalls(lib, doc->contains("object") ? (*doc)["object"] : *doc, out);
    }
    if (desc.contains("button"))
        for (const auto& t : desc["button"].value("onClick", nlohmann::json::array()))
            out.push_back({t.value("object", ""), t.value("call", "")});
    for (const auto& child : desc.value("children", nlohmann::json::array()))
        collectCalls(lib, child, out);
}

TEST(SceneBindings, EveryButtonCallsAnOperationThatExists) {
    for (const char* scene : kScenes) {
        World w;
        w.h.load(scene);
        wakeAll(w, true);
        std::vector<std::pair<std::string, std::string>> calls;
        for (const auto& o :
             w.h.engine().library().document(scene)->value("objects", nlohmann::json::array()))
            collectCalls(w.h.engine().library(), o, calls);
        EXPECT_FALSE(calls.empty()) << scene;
        for (const auto& [target, call] : calls) {
            bool offered = false;
            w.h.engine().forEachObject([&](engine::GameObject& o) {
                if (o.name() != target) return;
                for (const auto& c : o.controllers())
                    offered = offered || c->findAction(call) != nullptr;
            });
            EXPECT_TRUE(offered) << scene << ": " << target << "." << call
                                 << " (a button that does nothing)";
        }
    }
}

}  // namespace
