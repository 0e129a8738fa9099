// Controllers: the behaviour attached to a screen object. The engine calls, in order:
// Awake (created, the first time the object is shown), OnEnable (shown), Start (before the
// first frame it takes part in), Update / FixedUpdate (every frame / every 0.02 s step),
// OnDisable (hidden), OnDestroy (destroyed), and the app focus and pause signals.
//
// Scene data binds a controller to named objects ("refs") and buttons to its named
// operations ("actions"), so layout stays in data and behaviour in code.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/Routine.h"
#include "platform/Scheduler.h"

namespace engine {

class Engine;
class GameObject;

class Behaviour {
  public:
    Behaviour();
    virtual ~Behaviour();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    GameObject& gameObject() const { return *object_; }
    Engine& engine() const;
    // A disabled controller gets no frame calls.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    // Named operations that buttons in scene data call ("onClick": [{"object":..,"call":..}]).
    void action(const std::string& name, std::function<void()> fn);
    const std::function<void()>* findAction(const std::string& name) const;
    std::vector<std::string> actionNames() const;
    // Runs a named operation; false when there is none by that name.
    bool call(const std::string& name);

    // The object bound to a field: the scene data's "refs" entry for the field, else an
    // object named like the field; searched below this object first, then in the whole
    // scene, shown or hidden. nullptr when there is none.
    GameObject* ref(const std::string& field) const;
    // Declares the fields this controller binds, so that scene checks can prove them.
    void needs(std::initializer_list<const char*> fields);
    const std::vector<std::string>& neededRefs() const { return needed_; }
    // A value from the scene data's "fields" object; null json when absent.
    const nlohmann::json& field(const std::string& name) const;

    // Timed routines and calls owned by this controller's object.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    TimerId invoke(double delay, std::function<void()> fn);
    TimerId invokeRepeating(double delay, double interval, std::function<void()> fn);
    void cancelInvoke(TimerId id);

    // Engine internals.
    void attach(GameObject* object) { object_ = object; }
    void setBinding(std::shared_ptr<const nlohmann::json> binding);
    bool awoken = false;
    bool started = false;
    bool enableCalled = false;

  private:
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    std::map<std::string, std::function<void()>> actions_;
    std::vector<std::string> needed_;
    std::shared_ptr<const nlohmann::json> binding_;
};

}  // namespace engine
