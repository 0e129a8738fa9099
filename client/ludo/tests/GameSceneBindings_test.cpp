// Every object a controller of "GameScene" binds to exists, and every button in the scene
// data calls an operation its target offers: a misspelt name fails here, not on a phone.
#include <nlohmann/json.hpp>

#include "ludo/tests/LudoTableFixture.h"
#include "platform/Behaviour.h"

namespace {

class GameSceneBindings : public LudoTable {
  protected:
    // Taps a leave button and checks the way out: the room is told, the session ends, the
    // lobby loads.
    void expectLeavesWith(const std::string& button) {
        fake->clearCalls();
        h.tap(button);
        h.frames(2);
        EXPECT_EQ(sent("LEAVE_GAME").size(), 1u) << button;
        EXPECT_EQ(fake->callsOf("disconnect").size(), 1u) << button;
        EXPECT_EQ(h.scene(), "LobiScene") << button;
    }
};

void collectCalls(const nlohmann::json& desc,
                  std::vector<std::pair<std::string, std::string>>& out) {
    if (desc.contains("button"))
        for (const auto& t : desc["button"].value("onClick", nlohmann::json::array()))
            out.push_back({t.value("object", ""), t.value("call", "")});
    for (const auto& child : desc.value("children", nlohmann::json::array()))
        collectCalls(child, out);
}

}  // namespace

TEST_F(GameSceneBindings, EveryControllerFindsWhatItBindsToAndEveryButtonItsOperation) {
    open();
    // Hidden panels wake when first shown: show every holder of a controller.
    h.wakeEveryController();
    std::vector<engine::GameObject*> holders;
    h.engine().forEachObject([&](engine::GameObject& o) {
        if (!o.controllers().empty() && !o.longLived()) holders.push_back(&o);
    });
    int bound = 0;
    for (auto* o : holders)
        for (const auto& c : o->controllers())
            for (const auto& field : c->neededRefs()) {
                EXPECT_NE(c->ref(field), nullptr) << o->name() << "." << field;
                ++bound;
            }
    EXPECT_GT(bound, 0);

    std::vector<std::pair<std::string, std::string>> calls;
    for (const auto& o :
         h.engine().library().document("GameScene")->value("objects", nlohmann::json::array()))
        collectCalls(o, calls);
    ASSERT_FALSE(calls.empty());
    for (const auto& [target, call] : calls) {
        bool offered = false;
        h.engine().forEachObject([&](engine::GameObject& o) {
            if (o.name() != target) return;
            for (const auto& c : o.controllers())
                offered = offered || c->findAction(call) != nullptr;
        });
        EXPECT_TRUE(offered) << target << "." << call;
    }
    EXPECT_EQ(h.silentButtons(), std::vector<std::string>{}) << "buttons that do nothing";
}

// The top bar's back button asks first; staying closes the question; leaving tells the room
// server, ends the room session and goes to the lobby.
TEST_F(GameSceneBindings, TheBackButtonAsksAndLeavingSaysSoToTheRoom) {
    open();
    says({{"TAG", "START_DEAL"}});
    h.frames(1);
    h.tap("MenuButton");
    ASSERT_TRUE(h.shown("QuitGamePanel"));
    h.tap("QuitNo");
    EXPECT_FALSE(h.shown("QuitGamePanel")) << "staying closes the dialog";
    EXPECT_EQ(h.scene(), "GameScene");
    h.tap("MenuButton");
    expectLeavesWith("QuitYes");
}

// A table price above the wallet: the dialog's one answer leaves for the lobby, telling the
// room server first.
TEST_F(GameSceneBindings, ThePriceDialogLeavesForTheLobby) {
    open();
    says({{"TAG", "ROOM_PRICE"}, {"PLAYER_ID", "17"}, {"VALUE", "500"}});
    h.frames(1);
    ASSERT_TRUE(h.shown("CoinValidationPanel"));
    expectLeavesWith("CoinLobbyButton");
}
