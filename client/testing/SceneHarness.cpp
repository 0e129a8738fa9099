/*
 * Turns test steps into engine calls: look an object up by name, act on it through the input
 * service, then run frames so the result is there to read. Waits, taps and typing all advance time
 * through frames(), so a test's timing depends on frameDt_ and not on the real clock. Steps that
 * cannot be done throw std::runtime_error with the name involved; tryTap(), shown() and runUntil()
 * answer false instead.
 */
#include "testing/SceneHarness.h"

#include <cmath>

#include "platform/GameObject.h"

namespace engine {

SceneHarness::SceneHarness(std::string assetsRoot)
    : engine_(EngineOptions{std::move(assetsRoot)}) {}

void SceneHarness::load(const std::string& scene) {
    engine_.loadSceneNow(scene);
    if (engine_.activeScene() != scene) throw std::runtime_error("scene did not load: " + scene);
    frames(1);
}

void SceneHarness::frames(int n) {
    for (int i = 0; i < n; ++i) engine_.frame(frameDt_);
}

void SceneHarness::seconds(double s) {
    // Rounds up to whole frames. The small tolerance absorbs floating-point error: 1.5 s at 1/60 s
    // could come out a hair above 90 and would then run 91 frames.
    int n = int(std::ceil(s / frameDt_ - 1e-9));
    frames(n);
}

bool SceneHarness::runUntil(const std::function<bool()>& pred, double maxSeconds) {
    double end = engine_.time() + maxSeconds;
    // Tested before the first frame, so a condition that already holds costs no time.
    while (!pred()) {
        if (engine_.time() >= end) return false;
        frames(1);
    }
    return true;
}

GameObject& SceneHarness::object(const std::string& name) const {
    auto* o = engine_.findAny(name);
    if (!o) throw std::runtime_error("no object named " + name + " in " + engine_.activeScene());
    return *o;
}

bool SceneHarness::tryTap(const std::string& name) {
    auto* o = engine_.findAny(name);
    return o && engine_.input().tap(o);
}

void SceneHarness::tap(const std::string& name) {
    auto& o = object(name);
    if (!engine_.input().tap(&o))
        throw std::runtime_error("cannot tap " + name + (o.activeInHierarchy() ? "" : " (hidden)"));
    frames(1);
}

void SceneHarness::back() {
    engine_.input().pressBack();
    frames(2);
}

void SceneHarness::type(const std::string& field, const std::string& text) {
    auto& o = object(field);
    if (!o.input()) throw std::runtime_error(field + " is not an input field");
    // Tapping gives the field the focus that the text-entry calls below rely on.
    if (!engine_.input().tap(&o)) throw std::runtime_error("cannot focus " + field);
    engine_.textEntry().setText(text);
    engine_.textEntry().done();
    frames(1);
}

bool SceneHarness::shown(const std::string& name) const {
    auto* o = engine_.findAny(name);
    return o && o->activeInHierarchy();
}

std::string SceneHarness::text(const std::string& name) const {
    auto& o = object(name);
    if (o.text()) return o.text()->value;
    if (o.input()) return o.input()->text;
    // Falls back to direct children only, such as a button's label; the first with text wins.
    for (auto& c : o.children())
        if (c->text()) return c->text()->value;
    throw std::runtime_error(name + " shows no text");
}

std::string SceneHarness::inputText(const std::string& name) const {
    auto& o = object(name);
    if (!o.input()) throw std::runtime_error(name + " is not an input field");
    return o.input()->text;
}

std::string SceneHarness::sprite(const std::string& name) const {
    auto& o = object(name);
    return o.image() ? o.image()->sprite : "";
}

Color SceneHarness::color(const std::string& name) const {
    auto& o = object(name);
    if (o.image()) return o.image()->color;
    if (o.text()) return o.text()->color;
    return {};
}

Vec2 SceneHarness::position(const std::string& name) const {
    return object(name).transform.position;
}
Vec2 SceneHarness::worldPosition(const std::string& name) const {
    return object(name).worldPosition();
}
Vec2 SceneHarness::scale(const std::string& name) const {
    return object(name).transform.scale;
}

bool SceneHarness::interactable(const std::string& name) const {
    auto& o = object(name);
    if (o.button()) return o.button()->interactable;
    if (o.input()) return o.input()->interactable;
    if (o.toggle()) return o.toggle()->interactable;
    return false;
}

void SceneHarness::wakeEveryController() {
    // Collected first, so no object is activated while the engine is still walking through them.
    std::vector<GameObject*> holders;
    engine_.forEachObject([&](GameObject& o) {
        if (!o.controllers().empty() && !o.longLived()) holders.push_back(&o);
    });
    // An object shows only when its parents are active too, hence the walk up to the root.
    for (GameObject* o : holders)
        for (GameObject* p = o; p; p = p->parent()) p->setActive(true);
    frames(1);
}

// Listeners added by a controller count only once it has woken, so call wakeEveryController()
// first to cover hidden panels.
std::vector<std::string> SceneHarness::silentButtons() const {
    std::vector<std::string> out;
    engine_.forEachObject([&](GameObject& o) {
        if (o.button() && o.button()->onClick.empty() && !o.longLived()) out.push_back(o.name());
    });
    return out;
}

}  // namespace engine
