#include "core/GameConstantData.h"

#include <exception>

#include "core/PopUpScript.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace {

void setPopUpText(engine::GameObject& popUp, const std::string& text) {
    auto* script = popUp.controller<PopUpScript>();
    if (script != nullptr && script->msgText != nullptr) {
        script->setText(text);
        return;
    }
    // Not awake yet (built while a scene loads): write the label directly.
    engine::GameObject* label = popUp.findDescendant("msgText");
    if (label != nullptr && label->text() != nullptr) label->text()->value = text;
}

// Whether the object is the pop-up or lies inside it.
bool within(const engine::GameObject* object, const engine::GameObject* popUp) {
    for (; object != nullptr; object = object->parent())
        if (object == popUp) return true;
    return false;
}

}  // namespace

void GameConstantData::showToast(engine::GameObject* anchor, const std::string& text) {
    engine::Engine* engine = engine::Engine::current();
    if (engine == nullptr) return;

    engine::GameObject* popUp = nullptr;
    try {
        // The API channel's own pop-up is long-lived: moving it under a screen object
        // would destroy it with that screen.
        for (engine::GameObject* found : engine->findAllWithTag("PopUp")) {
            if (!found->longLived()) {
                popUp = found;
                break;
            }
        }
    } catch (const std::exception& e) {
        engine->log().write(std::string("PopUp search failed: ") + e.what());
    }
    if (popUp == nullptr) popUp = engine->instantiate(popUpTemplate);
    if (popUp == nullptr) return;

    setPopUpText(*popUp, text);
    // An anchor inside the pop-up would make the pop-up its own ancestor.
    if (anchor != nullptr && !within(anchor, popUp)) {
        popUp->setParent(anchor);
        popUp->transform.position = {0, 0};
    }
    float scale = engine->activeScene() == "GameScene" ? 3.0f : 1.0f;
    popUp->transform.scale = {scale, scale};
}
