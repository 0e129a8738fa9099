/*
 * Lets screen controllers show, query, turn and label objects without checking for null first: a
 * missing object makes each call do nothing or return false or "".
 */
#include "ScreenHelpers.h"

#include "Behaviour.h"
#include "GameObject.h"

namespace screen {

void setShown(engine::GameObject* obj, bool shown) {
    if (obj) obj->setActive(shown);
}

// An active object under a hidden parent counts as not shown.
bool isShown(const engine::GameObject* obj) { return obj && obj->activeInHierarchy(); }

bool callOperation(engine::GameObject* obj, const std::string& operation) {
    if (!obj) return false;
    for (auto& c : obj->controllers())
        if (c->call(operation)) return true;
    return false;
}

void turn(engine::GameObject* obj, float degrees) {
    if (!obj) return;
    // The angle is brought back below 360: 358 plus 5 gives 363, stored as 3.
    float r = obj->transform.rotation + degrees;
    while (r >= 360) r -= 360;
    obj->transform.rotation = r;
}

void setText(engine::GameObject* obj, const std::string& text) {
    if (!obj) return;
    if (obj->text()) obj->text()->value = text;
    else if (obj->input()) obj->input()->text = text;
}

std::string textOf(const engine::GameObject* obj) {
    if (!obj) return "";
    if (obj->text()) return obj->text()->value;
    if (obj->input()) return obj->input()->text;
    return "";
}

}  // namespace screen
