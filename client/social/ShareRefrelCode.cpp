/*
 * Shows the stored referral code, shares the invitation text on request and returns to the lobby
 * by the button or the back key, both through BackbuttonAction.
 */
#include "social/ShareRefrelCode.h"

#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"
#include "social/InvitationText.h"

ShareRefrelCode::ShareRefrelCode() {
    action("ShareAction", [this] { ShareAction(); });
    action("BackbuttonAction", [this] { BackbuttonAction(); });
}

void ShareRefrelCode::Awake() {
    needs({"refrelCode"});
    refrelCode = ref("refrelCode");
    // Read once as the screen wakes; a code stored later does not reach the label.
    screen::setText(refrelCode, SecurePlayerPrefs::GetString("REFREL_CODE"));
}

void ShareRefrelCode::Update() {
    if (engine().input().backPressed()) BackbuttonAction();
}

void ShareRefrelCode::ShareAction() {
    GameConstantData::shareText(invitation::shareAppText());
}

void ShareRefrelCode::BackbuttonAction() {
    engine().loadScene("LobiScene");
}
