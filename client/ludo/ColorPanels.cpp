#include "ColorPanels.h"

#include "Engine.h"
#include "GameObject.h"

void ColorPanel::Awake() {
    dices = engine().findAllWithTag(tag_);
    for (engine::GameObject* d : dices) d->setActive(false);
}
