/*
 * Implements the part of a controller that is shared by all: switching it on and off, its named
 * actions, its scene bindings and its timers. Lookups go from the scene data to the owning object
 * and then to the engine, and timers are handed to the engine's scheduler with the object as
 * owner. attach() must come before ref(), engine() or the timer calls, which use the object
 * unchecked.
 */
#include "platform/Behaviour.h"

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine {

Behaviour::Behaviour() = default;
Behaviour::~Behaviour() = default;

Engine& Behaviour::engine() const {
    return object_->engine();
}

// Records the flag in any case, but calls the hooks only on an attached, visible and awoken
// controller.
void Behaviour::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!object_ || !object_->activeInHierarchy() || !awoken) return;
    // enableCalled keeps OnEnable and OnDisable strictly paired. It is changed before the hook
    // runs, so a hook that calls setEnabled itself sees the current state.
    if (on && !enableCalled) {
        enableCalled = true;
        OnEnable();
    } else if (!on && enableCalled) {
        enableCalled = false;
        OnDisable();
    }
}

void Behaviour::action(const std::string& name, std::function<void()> fn) {
    // A second registration under the same name replaces the first.
    actions_[name] = std::move(fn);
}

const std::function<void()>* Behaviour::findAction(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
}

std::vector<std::string> Behaviour::actionNames() const {
    std::vector<std::string> names;
    for (auto& [k, v] : actions_) names.push_back(k);
    return names;
}

bool Behaviour::call(const std::string& name) {
    auto* fn = findAction(name);
    if (!fn) return false;
    (*fn)();
    return true;
}

void Behaviour::needs(std::initializer_list<const char*> fields) {
    for (auto* f : fields) needed_.emplace_back(f);
}

void Behaviour::setBinding(std::shared_ptr<const nlohmann::json> binding) {
    binding_ = std::move(binding);
}

// The binding may rename the field; an entry that is not a string is ignored and the field name
// itself is looked up. The controller's own object is tried before its descendants and the scene.
GameObject* Behaviour::ref(const std::string& fieldName) const {
    std::string target = fieldName;
    if (binding_ && binding_->contains("refs")) {
        const auto& refs = (*binding_)["refs"];
        if (refs.contains(fieldName) && refs[fieldName].is_string())
            target = refs[fieldName].get<std::string>();
    }
    if (object_->name() == target) return object_;
    if (auto* found = object_->findDescendant(target)) return found;
    return object_->engine().findAny(target);
}

const nlohmann::json& Behaviour::field(const std::string& name) const {
    // Static, so that the reference returned for an absent value stays valid after the call.
    static const nlohmann::json null;
    if (!binding_ || !binding_->contains("fields")) return null;
    const auto& fields = (*binding_)["fields"];
    auto it = fields.find(name);
    return it == fields.end() ? null : *it;
}

RoutineId Behaviour::startRoutine(Routine routine) {
    return engine().scheduler().start(object_, std::move(routine), engine().time());
}

void Behaviour::stopRoutine(RoutineId id) {
    engine().scheduler().stop(id);
}

TimerId Behaviour::invoke(double delay, std::function<void()> fn) {
    return engine().scheduler().invoke(object_, engine().time(), delay, std::move(fn));
}

TimerId Behaviour::invokeRepeating(double delay, double interval, std::function<void()> fn) {
    return engine().scheduler().invokeRepeating(object_, engine().time(), delay, interval,
                                                std::move(fn));
}

void Behaviour::cancelInvoke(TimerId id) {
    engine().scheduler().cancel(id);
}

}  // namespace engine
