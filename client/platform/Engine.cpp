/*
 * Drives a tree of objects through frames and decides when their controllers are called and when
 * they are freed. frame() runs pumps, Start, fixed steps, Update, scheduler, tweens and layout in
 * that order, then frees what destroy() queued, and only after that swaps scenes. Roots sit in two
 * owning lists, one emptied by a scene load and one that outlives it. The controller loops work on
 * raw pointers, which stay usable because destroy() merely marks and queues. Building a tree
 * raises suspendAwake_, so Awake waits until the tree is complete.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/Behaviour.h"

namespace engine {

namespace {
Engine* g_current = nullptr;

// Catches around each single callback, so one that throws is logged and the loop calling it
// carries on with the next.
template <class F>
void guarded(DebugLog& log, const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log.write(std::string(what) + " failed: " + e.what());
    } catch (...) {
        log.write(std::string(what) + " failed");
    }
}

// Adds parents before their children, and leaves out a hidden or dying object together with
// everything below it.
void collect(GameObject& obj, std::vector<Behaviour*>& out) {
    if (!obj.activeSelf() || obj.destroyPending()) return;
    for (auto& c : obj.controllers()) out.push_back(c.get());
    for (auto& ch : obj.children()) collect(*ch, out);
}

GameObject* findIn(GameObject& obj, const std::function<bool(GameObject&)>& pred) {
    if (!obj.activeSelf() || obj.destroyPending()) return nullptr;
    if (pred(obj)) return &obj;
    for (auto& ch : obj.children())
        if (auto* f = findIn(*ch, pred)) return f;
    return nullptr;
}
}  // namespace

// Members are built in the order the class declares them, so log_ exists before the scheduler and
// tweens that take it, and resources_ before its root is read for library_.
Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      scheduler_(log_),
      tweens_(log_),
      input_(*this),
      resources_(options_.assetsRoot.empty() ? Resources::defaultRoot() : options_.assetsRoot),
      library_(*this, resources_.root() + "/scenes"),
      device_(std::make_unique<Device>()),
      audio_(std::make_unique<Audio>()) {
    g_current = this;
}

// The raised count keeps running() false, so objects made or shown by an OnDestroy get no Awake.
// Both lists finish their callbacks before either is cleared.
Engine::~Engine() {
    // Controllers see their objects go away, as on a scene change.
    ++suspendAwake_;
    for (auto& r : sceneRoots_) r->callDestroy();
    for (auto& r : longLived_) r->callDestroy();
    sceneRoots_.clear();
    longLived_.clear();
    // A newer engine may have taken the slot since, and its pointer must survive the end of this
    // one.
    if (g_current == this) g_current = nullptr;
}

Engine* Engine::current() {
    return g_current;
}

void Engine::loadScene(const std::string& name) {
    pendingScene_ = name;
}

// During a frame this falls back to a request, because an immediate load would free controllers
// the loop is still going through.
void Engine::loadSceneNow(const std::string& name) {
    if (inFrame_)
        pendingScene_ = name;
    else
        applySceneLoad(name);
}

void Engine::applySceneLoad(const std::string& name) {
    if (!library_.hasScene(name)) {
        log_.write("Scene not found: " + name);
        return;
    }
    // Every root is marked before the first callback runs, so engine searches made from OnDisable
    // or OnDestroy pass over the outgoing objects, and destroy() on one of them returns early.
    for (auto& root : sceneRoots_) root->markDestroyPending();
    for (auto& root : sceneRoots_) {
        if (root->activeSelf()) root->propagateEnable(false);
        root->callDestroy();
    }
    sceneRoots_.clear();
    // Queued pointers into the old scene must go too, since its objects have just been freed.
    destroyQueue_.clear();
    activeScene_ = name;
    suspendAwake();
    try {
        library_.buildScene(name);
    } catch (const std::exception& e) {
        log_.write(std::string("Scene load failed: ") + e.what());
    }
    resumeAwake();
    // Awake may add roots or move one to longLived_, so the walk uses a copy of the pointers
    // instead of sceneRoots_ itself.
    std::vector<GameObject*> roots;
    for (auto& r : sceneRoots_) roots.push_back(r.get());
    for (auto* r : roots)
        if (!r->destroyPending()) r->runAwakeAndEnable();
}

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, name);
    GameObject* raw = obj.get();
    if (parent)
        parent->adoptChild(std::move(obj));
    else
        sceneRoots_.push_back(std::move(obj));
    return raw;
}

// Within a scene build the outer suspension still counts, so running() stays false and Awake is
// left to applySceneLoad(). A template that throws is logged and gives nullptr.
GameObject* Engine::instantiate(const std::string& templatePath, GameObject* parent) {
    suspendAwake();
    GameObject* obj = nullptr;
    try {
        obj = library_.instantiate(templatePath, parent);
    } catch (const std::exception& e) {
        log_.write(std::string("Template failed: ") + e.what());
    }
    resumeAwake();
    if (obj && running()) obj->runAwakeAndEnable();
    return obj;
}

void Engine::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    // setParent() puts the object into sceneRoots_, where the loop below looks for it. A root that
    // is already long-lived is not found there and stays as it is.
    if (obj->parent()) obj->setParent(nullptr);
    for (auto it = sceneRoots_.begin(); it != sceneRoots_.end(); ++it) {
        if (it->get() == obj) {
            longLived_.push_back(std::move(*it));
            sceneRoots_.erase(it);
            return;
        }
    }
}

void Engine::destroy(GameObject* obj) {
    if (!obj || obj->destroyPending()) return;
    // Marking covers the whole branch, so a later destroy() on this object or a child below it
    // returns early.
    obj->markDestroyPending();
    destroyQueue_.push_back(obj);
}

void Engine::destroyNow(GameObject* obj) {
    if (obj->activeInHierarchy()) {
        // Hidden first, as on a phone engine, then destroyed.
        obj->propagateEnable(false);
    }
    // OnDestroy runs while the object is still in the tree. The pointer returned by the detach is
    // then not kept, which frees the object and its branch.
    obj->callDestroy();
    if (obj->parent())
        obj->parent()->detachChild(obj);
    else
        detachRoot(obj);
}

void Engine::flushDestroyed() {
    // Callbacks may queue more objects, so each round takes the queue away first and leaves
    // newcomers to the next. The cap of 100 ends a chain that keeps feeding itself.
    for (int round = 0; round < 100 && !destroyQueue_.empty(); ++round) {
        std::vector<GameObject*> queue;
        queue.swap(destroyQueue_);
        std::unordered_set<GameObject*> queued(queue.begin(), queue.end());
        std::vector<GameObject*> tops;
        for (auto* o : queue) {
            bool underQueued = false;
            for (auto* p = o->parent(); p; p = p->parent())
                if (queued.count(p)) underQueued = true;
            // When a child was queued and then its parent, only the parent is taken: freeing it
            // frees the child, whose own entry would then dangle.
            if (!underQueued) tops.push_back(o);
        }
        for (auto* o : tops) destroyNow(o);
    }
}

std::unique_ptr<GameObject> Engine::detachRoot(GameObject* root) {
    for (auto* list : {&sceneRoots_, &longLived_}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->get() == root) {
                auto out = std::move(*it);
                list->erase(it);
                return out;
            }
        }
    }
    return nullptr;
}

void Engine::adoptRoot(std::unique_ptr<GameObject> root) {
    sceneRoots_.push_back(std::move(root));
}

std::vector<std::unique_ptr<GameObject>>& Engine::rootList(const GameObject* root) {
    return isLongLivedRoot(root) ? longLived_ : sceneRoots_;
}

bool Engine::isLongLivedRoot(const GameObject* root) const {
    return std::any_of(longLived_.begin(), longLived_.end(),
                       [&](auto& r) { return r.get() == root; });
}

GameObject* Engine::find(const std::string& name) const {
    for (auto* root : roots())
        if (auto* f = findIn(*root, [&](GameObject& o) { return o.name() == name; })) return f;
    return nullptr;
}

GameObject* Engine::findWithTag(const std::string& tag) const {
    for (auto* root : roots())
        if (auto* f = findIn(*root, [&](GameObject& o) { return o.tag() == tag; })) return f;
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto* root : roots())
        findIn(*root, [&](GameObject& o) {
            if (o.tag() == tag) out.push_back(&o);
            // Answering false makes findIn go on through the shown objects instead of stopping at
            // the first match.
            return false;
        });
    return out;
}

GameObject* Engine::findAny(const std::string& name) const {
    for (auto* root : roots()) {
        if (root->name() == name && !root->destroyPending()) return root;
        if (auto* f = root->findDescendant(name)) return f;
    }
    return nullptr;
}

std::vector<GameObject*> Engine::roots() const {
    // Long-lived objects (the request channel's overlay and pop-up) draw over every scene.
    std::vector<GameObject*> out;
    for (auto& r : sceneRoots_) out.push_back(r.get());
    for (auto& r : longLived_) out.push_back(r.get());
    return out;
}

void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        fn(o);
        for (auto& c : o.children()) walk(*c);
    };
    for (auto* r : roots()) walk(*r);
}

int Engine::addPump(std::function<void()> pump) {
    pumps_.push_back({nextPump_, std::move(pump)});
    return nextPump_++;
}

void Engine::removePump(int id) {
    std::erase_if(pumps_, [&](const Pump& p) { return p.id == id; });
}

void Engine::collectControllers(std::vector<Behaviour*>& out) const {
    out.clear();
    for (auto* r : roots()) collect(*r, out);
}

void Engine::setAppFocus(bool focused) {
    std::vector<Behaviour*> cs;
    collectControllers(cs);
    for (auto* c : cs)
        if (c->awoken) guarded(log_, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
}

void Engine::setAppPause(bool paused) {
    std::vector<Behaviour*> cs;
    collectControllers(cs);
    for (auto* c : cs)
        if (c->awoken) guarded(log_, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Engine::layoutLists() {
    forEachObject([](GameObject& o) {
        auto* list = o.list();
        if (!list || !o.activeInHierarchy()) return;
        // Rows are placed by their centres, starting at the edge where y is -size.y / 2. With size
        // 400, padding 10, spacing 5 and no scroll, a 100-high row gets y -140 and a following
        // 50-high row gets -60. Hidden rows take no space.
        float y = -o.transform.size.y / 2 + list->padding - list->scroll;
        for (auto& ch : o.children()) {
            if (!ch->activeSelf() || ch->destroyPending()) continue;
            float h = ch->transform.size.y * ch->transform.scale.y;
            ch->transform.position.y = y + h / 2;
            y += h + list->spacing;
        }
    });
}

void Engine::frame(double dt) {
    inFrame_ = true;
    time_ += std::max(0.0, dt);
    ++frameCount_;

    // The copy lets a pump add or remove pumps while the loop runs; such changes count from the
    // next frame.
    auto pumps = pumps_;
    for (auto& p : pumps) guarded(log_, "Pump", p.fn);

    std::vector<Behaviour*> cs;
    collectControllers(cs);
    for (auto* c : cs) {
        if (c->awoken && c->enableCalled && c->enabled() && !c->started) {
            // Set before the call, so Start runs once even if it throws. Controllers attached
            // after the collection above start next frame and get no Update until then.
            c->started = true;
            guarded(log_, "Start", [&] { c->Start(); });
        }
    }

    // With a step of 0.02, a dt of 0.05 gives two steps and carries 0.01 over. The 1e-9 lets a
    // step run when rounding leaves the sum a hair short.
    fixedAccumulator_ += std::max(0.0, dt);
    int steps = 0;
    while (fixedAccumulator_ + 1e-9 >= options_.fixedStep &&
           steps < options_.maxFixedStepsPerFrame) {
        inFixed_ = true;
        // Collected anew for each step, because the previous one may have shown, hidden or added
        // objects.
        collectControllers(cs);
        for (auto* c : cs)
            if (c->started && c->enableCalled && c->enabled() && !c->gameObject().destroyPending())
                guarded(log_, "FixedUpdate", [&] { c->FixedUpdate(); });
        inFixed_ = false;
        fixedAccumulator_ -= options_.fixedStep;
        ++steps;
    }
    // After a dt of 1.0, ten steps use 0.2 and the remaining 0.8 is cut to 0.02, so a long stall
    // is not replayed over later frames.
    if (steps == options_.maxFixedStepsPerFrame)
        fixedAccumulator_ = std::min(fixedAccumulator_, options_.fixedStep);
    input_.endFixedSteps(steps > 0);

    collectControllers(cs);
    for (auto* c : cs)
        if (c->started && c->enableCalled && c->enabled() && !c->gameObject().destroyPending())
            guarded(log_, "Update", [&] { c->Update(); });

    scheduler_.step(time_);
    tweens_.step(time_);
    // Comes after Update and the tweens, so rows are placed by the sizes they ended up with, and a
    // y set on a shown row earlier in the frame is overwritten.
    layoutLists();
    input_.endFrame();
    flushDestroyed();
    inFrame_ = false;
    if (!pendingScene_.empty()) {
        std::string next;
        // Emptied before loading, so a loadScene() call from the new scene's Awake is kept for the
        // next frame.
        next.swap(pendingScene_);
        applySceneLoad(next);
    }
}

}  // namespace engine
