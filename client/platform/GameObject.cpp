/*
 * Keeps the object tree and tells controllers when they are shown, hidden or destroyed. An object
 * counts as shown only if its own flag and those of all its parents are set, so setActive() and
 * setParent() compare that result before and after, and call propagateEnable() only on a change.
 * Each controller carries awoken and enableCalled, which keep Awake to one run and pair OnEnable
 * with OnDisable. Parents own their children and the engine owns the roots, so a move passes
 * ownership by detach and adopt.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <exception>

#include "platform/Behaviour.h"
#include "platform/Engine.h"

namespace engine {

namespace {
template <class F>
void guarded(Engine& engine, const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        engine.log().write(std::string(what) + " failed: " + e.what());
    } catch (...) {
        engine.log().write(std::string(what) + " failed");
    }
}
}  // namespace

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)) {}
// Defined here because destroying the controllers needs the full Behaviour type, which the header
// only declares ahead.
GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

// Under a hidden parent only the flag changes. The same holds while the engine is suspended, and
// runAwakeAndEnable() catches up afterwards.
void GameObject::setActive(bool active) {
    if (active == active_) return;
    bool was = activeInHierarchy();
    active_ = active;
    bool now = activeInHierarchy();
    if (was != now && engine_.running() && !destroyPending_) propagateEnable(now);
}

GameObject* GameObject::child(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

// Goes depth first: a child's whole branch is searched before its next sibling. Unlike child(), it
// passes over a match that is waiting for destruction.
GameObject* GameObject::findDescendant(const std::string& name) const {
    for (auto& c : children_) {
        if (c->name_ == name && !c->destroyPending_) return c.get();
        if (auto* d = c->findDescendant(name)) return d;
    }
    return nullptr;
}

// Moving to nullptr lands among the scene's roots, even from a long-lived branch, so the object
// then ends with the scene.
void GameObject::setParent(GameObject* parent) {
    if (parent == parent_ || parent == this) return;
    // An object never moves under itself: that would cut its branch off the scene.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) {
            engine_.log().write("Cannot move " + name_ + " under its own child " + parent->name_);
            return;
        }
    bool was = activeInHierarchy();
    std::unique_ptr<GameObject> self;
    if (parent_)
        self = parent_->detachChild(this);
    else
        self = engine_.detachRoot(this);
    // No list owned this object, so there is no ownership to hand over.
    if (!self) return;
    if (parent)
        parent->adoptChild(std::move(self));
    else
        engine_.adoptRoot(std::move(self));
    bool now = activeInHierarchy();
    if (was != now && engine_.running()) propagateEnable(now);
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_.rootList(this);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

void GameObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : engine_.rootList(this);
    int from = siblingIndex();
    if (from < 0) return;
    auto self = std::move(list[from]);
    list.erase(list.begin() + from);
    // Clamped after the removal: in a list of 4, index 9 becomes 3, the last place.
    // setAsLastSibling() relies on this with its huge index.
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, std::move(self));
}

void GameObject::setAsLastSibling() {
    setSiblingIndex(1 << 30);
}

// Scales multiply up the parent chain; rotation plays no part here or in worldPosition().
Vec2 GameObject::worldScale() const {
    return parent_ ? parent_->worldScale() * transform.scale : transform.scale;
}

Vec2 GameObject::worldPosition() const {
    // A root is placed from the canvas centre: on 720 by 1280, position (10, -40) gives (370,
    // 600).
    if (!parent_) return engine_.canvasSize() * 0.5f + transform.position;
    return parent_->worldPosition() + parent_->worldScale() * transform.position;
}

void GameObject::setWorldPosition(Vec2 p) {
    if (!parent_) {
        transform.position = p - engine_.canvasSize() * 0.5f;
        return;
    }
    Vec2 s = parent_->worldScale();
    Vec2 d = p - parent_->worldPosition();
    // Undoes worldPosition(): a distance of 60 under a parent scale of 2 becomes 30. An axis
    // scaled to zero gets 0 instead of a division by zero.
    transform.position = {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0};
}

Rect GameObject::worldRect() const {
    Vec2 s = worldScale();
    // A negative scale mirrors the object; the absolute value keeps width and height positive.
    return {worldPosition(), {transform.size.x * std::abs(s.x), transform.size.y * std::abs(s.y)}};
}

// Each generated method creates its component on the first call and returns the same one
// afterwards, so calling it again keeps the settings.
#define KV_ADD(Type, member, fn)                        \
    Type& GameObject::fn() {                            \
        if (!member) member = std::make_unique<Type>(); \
        return *member;                                 \
    }
KV_ADD(Text, text_, addText)
KV_ADD(Image, image_, addImage)
KV_ADD(Button, button_, addButton)
KV_ADD(InputField, input_, addInput)
KV_ADD(Toggle, toggle_, addToggle)
KV_ADD(ListLayout, list_, addList)
KV_ADD(ParticleEffect, particles_, addParticles)
KV_ADD(Highlight, highlight_, addHighlight)
#undef KV_ADD

Behaviour& GameObject::addController(std::unique_ptr<Behaviour> controller) {
    controller->attach(this);
    controllers_.push_back(std::move(controller));
    // Refers to the controller itself, not the vector slot, so it stays valid if Awake adds more
    // controllers and the vector grows.
    Behaviour& c = *controllers_.back();
    if (engine_.running() && activeInHierarchy() && !destroyPending_) {
        c.awoken = true;
        guarded(engine_, "Awake", [&] { c.Awake(); });
        // Awake may have hidden and reshown the object, in which case OnEnable has already run.
        if (c.enabled() && !c.enableCalled && activeInHierarchy()) {
            c.enableCalled = true;
            guarded(engine_, "OnEnable", [&] { c.OnEnable(); });
        }
    }
    return c;
}

void GameObject::destroy() {
    engine_.destroy(this);
}

bool GameObject::longLived() const {
    const GameObject* root = this;
    while (root->parent_) root = root->parent_;
    return engine_.isLongLivedRoot(root);
}

void GameObject::runAwakeAndEnable() {
    if (activeInHierarchy()) propagateEnable(true);
}

void GameObject::propagateEnable(bool enable) {
    if (enable) {
        // Controllers may hide their own object in Awake/OnEnable; stop then.
        for (size_t i = 0; i < controllers_.size() && activeInHierarchy(); ++i) {
            Behaviour& c = *controllers_[i];
            if (!c.awoken) {
                // Set before the call, so an Awake that hides and reshows its object is not
                // entered a second time.
                c.awoken = true;
                guarded(engine_, "Awake", [&] { c.Awake(); });
            }
            if (c.enabled() && !c.enableCalled && activeInHierarchy()) {
                c.enableCalled = true;
                guarded(engine_, "OnEnable", [&] { c.OnEnable(); });
            }
        }
        // The size is read anew on each pass, since callbacks may add children.
        for (size_t i = 0; i < children_.size(); ++i) {
            GameObject* ch = children_[i].get();
            if (ch->active_ && activeInHierarchy() && !ch->destroyPending_)
                ch->propagateEnable(true);
        }
    } else {
        for (size_t i = 0; i < controllers_.size(); ++i) {
            Behaviour& c = *controllers_[i];
            if (c.enableCalled) {
                c.enableCalled = false;
                guarded(engine_, "OnDisable", [&] { c.OnDisable(); });
            }
        }
        // Hiding ends the object's routines, and the enabling branch above does not start them
        // again.
        engine_.scheduler().stopRoutinesOf(this);
        // A child whose own flag is off was hidden already, so its branch is left alone.
        for (size_t i = 0; i < children_.size(); ++i)
            if (children_[i]->active_) children_[i]->propagateEnable(false);
    }
}

// Ownership goes to the caller; dropping the result frees the child and its branch.
std::unique_ptr<GameObject> GameObject::detachChild(GameObject* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            auto out = std::move(*it);
            children_.erase(it);
            out->parent_ = nullptr;
            return out;
        }
    }
    return nullptr;
}

void GameObject::adoptChild(std::unique_ptr<GameObject> child, int index) {
    child->parent_ = this;
    if (index < 0 || index >= int(children_.size()))
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
}

void GameObject::markDestroyPending() {
    destroyPending_ = true;
    for (auto& c : children_) c->markDestroyPending();
}

// Works from the leaves up, so a parent's OnDestroy follows those of its children. It frees
// nothing itself: the services are told to let go of this pointer before the caller frees the
// object.
void GameObject::callDestroy() {
    for (auto& c : children_) c->callDestroy();
    for (auto& c : controllers_)
        if (c->awoken) guarded(engine_, "OnDestroy", [&] { c->OnDestroy(); });
    engine_.scheduler().forgetOwner(this);
    engine_.tweens().cancelAll(this);
    engine_.textEntry().forget(this);
}

}  // namespace engine
