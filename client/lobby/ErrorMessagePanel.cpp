/*
 * Shows one message in a box that hides itself when its close button or the back key is pressed.
 * ClosePanel only deactivates the object, so ShowMessage sets the text but does not bring the box
 * back.
 */
#include "lobby/ErrorMessagePanel.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

ErrorMessagePanel::ErrorMessagePanel() {
    action("ClosePanel", [this] { ClosePanel(); });
}

void ErrorMessagePanel::Awake() {
    needs({"MsgText", "CloseBtn"});
    MsgText = ref("MsgText");
    CloseBtn = ref("CloseBtn");
    if (CloseBtn) {
        if (!CloseBtn->button()) CloseBtn->addButton();
        // Old listeners go first, so a press runs ClosePanel once even if Awake runs again.
        CloseBtn->button()->removeAllListeners();
        CloseBtn->button()->addListener([this] { ClosePanel(); });
    }
}

void ErrorMessagePanel::Update() {
    if (gameObject().activeInHierarchy() && engine().input().backPressed()) ClosePanel();
}

void ErrorMessagePanel::ShowMessage(const std::string& msg) {
    // The message object may hold its label itself or in a child.
    engine::GameObject* label = MsgText;
    if (label && !label->text() && !label->input())
        for (auto& child : label->children())
            if (child->text()) {
                // The first direct child with a text wins; deeper levels are not searched.
                label = child.get();
                break;
            }
    screen::setText(label, msg);
}

void ErrorMessagePanel::ClosePanel() {
    gameObject().setActive(false);
}
