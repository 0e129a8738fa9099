/*
 * Builds, fills and hides a message panel. create() assembles the objects and attaches the
 * controller, Awake() binds the label, and setText() and text() then work through msgText. Hiding
 * only deactivates the panel, so its label and text remain.
 */
#include "core/PopUpScript.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

void PopUpScript::Awake() {
    needs({"msgText"});
    action("removePopUp", [this] { removePopUp(); });
    msgText = ref("msgText");
    if (!msgText) msgText = engine().createObject("msgText", &gameObject());
    if (!msgText->text()) msgText->addText();
}

// Without a bound label the text is dropped silently, so call this after Awake().
void PopUpScript::setText(const std::string& text) {
    if (msgText && msgText->text()) msgText->text()->value = text;
}

std::string PopUpScript::text() const {
    return msgText && msgText->text() ? msgText->text()->value : "";
}

void PopUpScript::removePopUp() {
    gameObject().setActive(false);
}

PopUpScript& PopUpScript::create(engine::Engine& engine, engine::GameObject* parent) {
    engine::GameObject* panel = engine.createObject("PopUp", parent);
    panel->setTag("PopUp");
    panel->transform.size = {600, 320};
    auto& bg = panel->addImage();
    bg.color = {30, 30, 40, 235};
    bg.rounded = true;
    // Carries the name Awake() looks up, and is made before the controller is attached.
    engine::GameObject* label = engine.createObject("msgText", panel);
    label->transform.size = {560, 200};
    label->transform.position = {0, -30};
    label->addText().fontSize = 30;
    engine::GameObject* close = engine.createObject("Close", panel);
    close->transform.size = {200, 70};
    close->transform.position = {0, 110};
    close->addImage().color = {220, 120, 30, 255};
    auto& closeText = close->addText();
    closeText.value = "OK";
    auto& popUp = panel->addController<PopUpScript>();
    // The listener holds a reference, so the controller must outlive the button's use.
    close->addButton().addListener([&popUp] { popUp.removePopUp(); });
    panel->setActive(false);
    return popUp;
}
