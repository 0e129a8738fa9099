/*
 * Opens the lobby's settings and redeem panels on named actions, and loads the ShareApp scene for
 * sharing. Awake looks the panels up and hides them, so each stays out of sight until its action
 * shows it.
 */
#include "lobby/BottomScript.h"

#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"

BottomScript::BottomScript() {
    action("PeopleAction", [this] { PeopleAction(); });
    action("SettingAction", [this] { SettingAction(); });
    action("RedeemCashAction", [this] { RedeemCashAction(); });
}

void BottomScript::Awake() {
    needs({"redeempanel", "Settingpanel", "loading"});
    // The friends panel is optional: the lobby may have none.
    peoplepanel = ref("peoplepanel");
    redeempanel = ref("redeempanel");
    Settingpanel = ref("Settingpanel");
    loading = ref("loading");
    for (engine::GameObject* p : {peoplepanel, redeempanel, Settingpanel, loading})
        screen::setShown(p, false);
}

void BottomScript::Update() {
    if (screen::isShown(loading)) screen::turn(loading, 3);
}

void BottomScript::PeopleAction() {
    engine().loadScene("ShareApp");
}

void BottomScript::SettingAction() {
    screen::setShown(Settingpanel, true);
    // The operation is found by its name at run time, so renaming ShowPopup in the panel's
    // controller means changing this string too.
    screen::callOperation(Settingpanel, "ShowPopup");
}

void BottomScript::RedeemCashAction() {
    screen::setShown(redeempanel, true);
    screen::callOperation(redeempanel, "ShowPanel");
}
