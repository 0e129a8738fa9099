/*
 * Decides whether the player sees the four money buttons, reading the session's FreeGame flag
 * again at each enable.
 */
#include "startup/FeatureManagement.h"

#include "api/GameManager.h"
#include "platform/ScreenHelpers.h"

void FeatureManagement::Awake() {
    needs({"RedeemMenuBtn", "AddCashbtn", "RedeemBtn", "TransactionBtn"});
    RedeemMenuBtn = ref("RedeemMenuBtn");
    AddCashbtn = ref("AddCashbtn");
    RedeemBtn = ref("RedeemBtn");
    TransactionBtn = ref("TransactionBtn");
}

void FeatureManagement::OnEnable() {
    GameManager* session = GameManager::getInstance();
    // Without a session the buttons are shown; only a session with FreeGame set hides them.
    const bool money = !(session && session->FreeGame);
    for (engine::GameObject* b : {RedeemMenuBtn, AddCashbtn, RedeemBtn, TransactionBtn})
        screen::setShown(b, money);
}
