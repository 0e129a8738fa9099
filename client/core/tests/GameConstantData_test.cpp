/*
 * Shows toasts in scenes loaded by a test harness and looks at the pop-up objects that result. The
 * scenes come from a temporary assets folder shared by the tests of this program.
 * GameConstantData::showToast puts its pop-up under the given anchor and reuses one that is still
 * shown, while GameConstant::showToast uses the pop-up owned by APIManager. The last test has both
 * kinds on screen and checks that they stay apart.
 */
#include "core/GameConstantData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "api/APIManager.h"
#include "core/GameConstant.h"
#include "core/PopUpScript.h"
#include "platform/ControllerRegistry.h"
#include "testing/SceneHarness.h"

namespace fs = std::filesystem;

namespace {

// Two screens with an anchor object each, and the real pop-up template of the checkout;
// removed when the test program ends.
struct ToastAssets {
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("kelvora-toast-" + std::to_string(::getpid()));
    ToastAssets() {
        fs::create_directories(dir / "scenes" / "_prefeb");
        for (const char* scene : {"LobiScene", "GameScene"}) {
            std::ofstream(dir / "scenes" / (std::string(scene) + ".json"))
                << R"({"objects":[{"name":"Canvas","children":[{"name":"Anchor","pos":[100,-200]}]}]})";
        }
        fs::copy_file(fs::path(KELVORA_SOURCE_ROOT) / "assets/scenes/_prefeb/PopUp.json",
                      dir / "scenes/_prefeb/PopUp.json", fs::copy_options::overwrite_existing);
    }
    ~ToastAssets() { fs::remove_all(dir); }
};

std::string assetsRoot() {
    // Built on the first call and kept until the program exits, so the folder outlives each
    // harness that reads from it.
    static const ToastAssets assets;
    return assets.dir.string();
}

class ToastTest : public ::testing::Test {
  protected:
    // The harness member already exists here, but no scene is loaded until the test body, so the
    // controller is registered before a template can ask for it.
    void SetUp() override { engine::ControllerRegistry::global().add<PopUpScript>("PopUpScript"); }

    // Hidden pop-ups are collected as well, which lets a test tell a closed one from a destroyed
    // one.
    std::vector<engine::GameObject*> popUps() {
        std::vector<engine::GameObject*> out;
        h.engine().forEachObject([&](engine::GameObject& o) {
            if (o.tag() == "PopUp") out.push_back(&o);
        });
        return out;
    }

    engine::SceneHarness h{assetsRoot()};
};

TEST_F(ToastTest, TwoToastsReuseOnePopUpOnTheAnchor) {
    h.load("LobiScene");
    engine::GameObject& anchor = h.object("Anchor");
    // Both toasts come before the first frame, so the second must find the pop-up without waiting
    // for a frame to pass.
    GameConstantData::showToast(&anchor, "Enter a valid email");
    GameConstantData::showToast(&anchor, "Insufficient balance");
    h.frames(1);

    ASSERT_EQ(popUps().size(), 1u);
    engine::GameObject* popUp = popUps()[0];
    EXPECT_EQ(popUp->parent(), &anchor);
    EXPECT_TRUE(h.shown("PopUp"));
    EXPECT_EQ(h.text("msgText"), "Insufficient balance");
    EXPECT_EQ(h.worldPosition("PopUp"), anchor.worldPosition());
    EXPECT_EQ(h.scale("PopUp"), (engine::Vec2{1, 1}));
}

TEST_F(ToastTest, ClosedPopUpIsLeftAloneAndTheNextToastMakesANewOne) {
    h.load("LobiScene");
    GameConstantData::showToast(&h.object("Anchor"), "first");
    h.frames(1);
    h.tap("Close");
    EXPECT_FALSE(h.shown("PopUp"));

    GameConstantData::showToast(&h.object("Anchor"), "second");
    h.frames(1);
    auto all = popUps();
    ASSERT_EQ(all.size(), 2u);
    // Closing only hides the pop-up, so the first one stays in the scene, inactive, beside the new
    // one.
    EXPECT_FALSE(all[0]->activeSelf());
    EXPECT_TRUE(all[1]->activeInHierarchy());
    EXPECT_EQ(all[1]->findDescendant("msgText")->text()->value, "second");
}

TEST_F(ToastTest, AnchorInsideThePopUpLeavesThePopUpWhereItIs) {
    h.load("LobiScene");
    engine::GameObject& anchor = h.object("Anchor");
    GameConstantData::showToast(&anchor, "first");
    engine::GameObject* label = popUps().at(0)->findDescendant("msgText");
    // The anchor is now a descendant of the pop-up itself. Moving the pop-up under it would make a
    // loop in the object tree, so only the text may change.
    GameConstantData::showToast(label, "second");
    h.frames(1);

    ASSERT_EQ(popUps().size(), 1u);
    EXPECT_EQ(popUps()[0]->parent(), &anchor);
    EXPECT_EQ(label->text()->value, "second");
}

TEST_F(ToastTest, LudoMatchScreenDrawsThePopUpThreeTimesLarger) {
    h.load("GameScene");
    GameConstantData::showToast(&h.object("Anchor"), "Connection lost");
    // The same template has scale 1 in LobiScene; the factor 3 belongs to GameScene and is already
    // set before a frame runs.
    EXPECT_EQ(h.scale("PopUp"), (engine::Vec2{3, 3}));
}

TEST_F(ToastTest, SnakesSideUsesTheApiChannelPopUp) {
    h.load("LobiScene");
    engine::GameObject* channel = h.engine().createObject("APIManager");
    auto& api = channel->addController<APIManager>();
    h.frames(1);
    ASSERT_EQ(APIManager::getInstance(), &api);

    GameConstant::showToast(&h.object("Anchor"), "Snakes toast");
    EXPECT_TRUE(api.PopUp->gameObject().activeInHierarchy());
    EXPECT_EQ(api.PopUp->text(), "Snakes toast");
    // This pop-up belongs to the channel, so the anchor passed in does not become its parent.
    EXPECT_NE(api.PopUp->gameObject().parent(), &h.object("Anchor"));

    // The channel's pop-up, though shown and tagged, is not taken over by a screen toast.
    GameConstantData::showToast(&h.object("Anchor"), "Ludo toast");
    EXPECT_EQ(api.PopUp->text(), "Snakes toast");
    // One is the channel's, the other was made for the screen toast.
    EXPECT_EQ(popUps().size(), 2u);
    // The channel is reached through a static accessor, so it is taken down before the test ends.
    h.engine().destroy(channel);
    h.frames(1);
}

}  // namespace
