#include "platform/Input.h"

#include <exception>
#include <functional>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine {

void Input::pressBack() {
    pendingBack_ = true;
}

bool Input::backPressed() const {
    return engine_.inFixedStep() ? fixedBack_ || pendingBack_ : frameBack_;
}

void Input::endFixedSteps(bool anyRan) {
    // The press becomes visible to this frame's Update; fixed-step readers keep it until
    // a frame has run at least one fixed step.
    if (pendingBack_) {
        frameBack_ = true;
        if (!anyRan) fixedBack_ = true;
        pendingBack_ = false;
    } else if (anyRan) {
        fixedBack_ = false;
    }
}

void Input::endFrame() {
    frameBack_ = false;
}

bool Input::tap(GameObject* obj) {
    if (!obj || !obj->activeInHierarchy() || obj->destroyPending()) return false;
    auto run = [&](auto&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            engine_.log().write(std::string("Tap failed: ") + e.what());
        } catch (...) {
            engine_.log().write("Tap failed");
        }
    };
    if (auto* b = obj->button()) {
        if (!b->interactable) return false;
        auto listeners = b->onClick;
        for (auto& l : listeners) run(l);
        return true;
    }
    if (auto* t = obj->toggle()) {
        if (!t->interactable) return false;
        t->isOn = !t->isOn;
        auto listeners = t->onValueChanged;
        bool on = t->isOn;
        for (auto& l : listeners) run([&] { l(on); });
        return true;
    }
    if (auto* f = obj->input()) {
        if (!f->interactable) return false;
        engine_.textEntry().open(f->text, f->kind, obj);
        return true;
    }
    return false;
}

GameObject* Input::hitTest(Vec2 point) const {
    // Draw order is tree order: the last object drawn that covers the point is on top.
    std::vector<GameObject*> drawn;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (!o.activeSelf() || o.destroyPending()) return;
        drawn.push_back(&o);
        for (auto& c : o.children()) walk(*c);
    };
    for (auto* r : engine_.roots()) walk(*r);
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        GameObject* o = *it;
        bool tappable = o->button() || o->toggle() || o->input();
        bool blocks = tappable || (o->image() && o->image()->raycast);
        if (!blocks || !o->worldRect().contains(point)) continue;
        // A picture inside a button passes the tap to the button.
        for (GameObject* p = o; p; p = p->parent())
            if (p->button() || p->toggle() || p->input()) return p;
        return o;
    }
    return nullptr;
}

bool Input::tapAt(Vec2 point) {
    return tap(hitTest(point));
}

}  // namespace engine
