// Controllers used by the engine tests: one that records its lifecycle calls, and a
// long-lived object that keeps only its first instance.
#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ControllerRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace enginetest {

// The inline function's static is a single list for the whole program, made on the first call.
// Nothing here empties it, so entries pile up until a test clears them.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Writes "name.Method" for each one-off lifecycle call, so a test can compare the order across
// objects. Update and FixedUpdate are only counted.
class TestRecorder : public engine::Behaviour {
  public:
    TestRecorder() {
        needs({"label"});
        action("Clicked", [this] { ++clicks; });
    }
    void Awake() override { journal().push_back(gameObject().name() + ".Awake"); }
    void OnEnable() override { journal().push_back(gameObject().name() + ".OnEnable"); }
    void Start() override { journal().push_back(gameObject().name() + ".Start"); }
    void Update() override {
        ++updates;
        // Counted apart from the fixed steps, so a test can tell which kind of step saw the press.
        if (engine().input().backPressed()) ++backInUpdate;
    }
    void FixedUpdate() override {
        ++fixedSteps;
        if (engine().input().backPressed()) ++backInFixed;
    }
    void OnDisable() override { journal().push_back(gameObject().name() + ".OnDisable"); }
    void OnDestroy() override { journal().push_back(gameObject().name() + ".OnDestroy"); }

    int clicks = 0, updates = 0, fixedSteps = 0, backInUpdate = 0, backInFixed = 0;
};

class TestSingleton : public engine::Behaviour {
  public:
    static inline TestSingleton* instance = nullptr;
    void Awake() override {
        // A later instance destroys its own object and returns before it can replace the first.
        if (instance && instance != this) {
            gameObject().destroy();
            return;
        }
        instance = this;
        engine().dontDestroyOnLoad(&gameObject());
    }
    void OnDestroy() override {
        // A duplicate also gets here when it is destroyed, and must not clear the pointer to the
        // survivor.
        if (instance == this) instance = nullptr;
    }
};

inline void registerTestControllers() {
    auto& r = engine::ControllerRegistry::global();
    r.add<TestRecorder>("TestRecorder");
    r.add<TestSingleton>("TestSingleton");
}

inline std::string testAssets() {
    // The build has to define KELVORA_SOURCE_ROOT as a string.
    return std::string(KELVORA_SOURCE_ROOT) + "/client/platform/tests/data";
}

}  // namespace enginetest
