/*
 * Collects the objects with the panel's tag and hides them.
 */
#include "ludo/ColorPanels.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

void ColorPanel::Awake() {
    dices = engine().findAllWithTag(tag_);
    for (engine::GameObject* d : dices) d->setActive(false);
}
