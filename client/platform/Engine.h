// The engine: owns the screen objects of the active scene and the long-lived ones, runs
// the main loop (frames and 0.02 s fixed steps on one clock), loads scenes from data at
// the end of a frame, and offers the services screens use (scheduler, tweens, input,
// text entry, resources, audio, device, log).
//
// Time is whatever frame(dt) is told: the desktop app passes wall-clock time, tests pass
// virtual time. Nothing here blocks or uses threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/DebugLog.h"
#include "platform/Device.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "platform/SceneLibrary.h"
#include "platform/Scheduler.h"
#include "platform/TextEntry.h"
#include "platform/Tweens.h"

namespace engine {

struct EngineOptions {
    std::string assetsRoot;  // folder holding scenes/, sprites/, sounds/, fonts/
    double fixedStep = 0.02;
    int maxFixedStepsPerFrame = 10;  // catch-up cap after a long frame
};

class Engine {
  public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the last one created and not yet destroyed).
    static Engine* current();

    // --- scenes ---
    // Asks for a scene load; it happens at the end of the current frame (or of the next
    // frame when called between frames). The last request of a frame wins.
    void loadScene(const std::string& name);
    // Loads a scene at once; for start-up and tests, never from inside a frame.
    void loadSceneNow(const std::string& name);
    const std::string& activeScene() const { return activeScene_; }
    // Position of the active screen in the scenes folder's build order, or -1.
    int activeSceneBuildIndex() const { return library_.buildIndex(activeScene_); }
    Vec2 canvasSize() const { return canvasSize_; }
    Color background() const { return background_; }
    SceneLibrary& library() { return library_; }

    // --- objects ---
    GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
    // Copies a template ("_prefeb/PopUp") under parent (nullptr: scene root).
    GameObject* instantiate(const std::string& templatePath, GameObject* parent = nullptr);
    // Keeps a root object (moved to the root first) across scene loads.
    void dontDestroyOnLoad(GameObject* obj);
    void destroy(GameObject* obj);

    // Shown objects only, the scene in tree order, then the long-lived ones.
    GameObject* find(const std::string& name) const;
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    // Shown or hidden.
    GameObject* findAny(const std::string& name) const;
    // Every root object: the scene's, then the long-lived ones (drawn on top).
    std::vector<GameObject*> roots() const;
    void forEachObject(const std::function<void(GameObject&)>& fn) const;

    // --- loop ---
    // Runs one frame of dt seconds.
    void frame(double dt);
    double time() const { return time_; }
    long frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixed_; }
    double fixedStep() const { return options_.fixedStep; }
    // Work polled at the start of every frame (HTTP transfers, the room client).
    int addPump(std::function<void()> pump);
    void removePump(int id);

    // --- app signals ---
    void setAppFocus(bool focused);
    void setAppPause(bool paused);
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // --- services ---
    Scheduler& scheduler() { return scheduler_; }
    Tweens& tweens() { return tweens_; }
    Input& input() { return input_; }
    TextEntry& textEntry() { return textEntry_; }
    Resources& resources() { return resources_; }
    Device& device() { return *device_; }
    void setDevice(std::unique_ptr<Device> device) { device_ = std::move(device); }
    Audio& audio() { return *audio_; }
    void setAudio(std::unique_ptr<Audio> audio) { audio_ = std::move(audio); }
    DebugLog& log() { return log_; }

    // Internals used by GameObject and SceneLibrary.
    bool running() const { return suspendAwake_ == 0; }
    std::unique_ptr<GameObject> detachRoot(GameObject* root);
    void adoptRoot(std::unique_ptr<GameObject> root);
    std::vector<std::unique_ptr<GameObject>>& rootList(const GameObject* root);
    bool isLongLivedRoot(const GameObject* root) const;
    // While suspended, new objects wait for their Awake until the whole tree is built.
    void suspendAwake() { ++suspendAwake_; }
    void resumeAwake() { --suspendAwake_; }
    void setCanvas(Vec2 size, Color background) {
        canvasSize_ = size;
        background_ = background;
    }

  private:
    void applySceneLoad(const std::string& name);
    void destroyNow(GameObject* obj);
    void flushDestroyed();
    void collectControllers(std::vector<Behaviour*>& out) const;
    void layoutLists();

    EngineOptions options_;
    DebugLog log_;
    Scheduler scheduler_;
    Tweens tweens_;
    Input input_;
    TextEntry textEntry_;
    Resources resources_;
    SceneLibrary library_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<Audio> audio_;

    std::vector<std::unique_ptr<GameObject>> longLived_;
    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::vector<GameObject*> destroyQueue_;
    std::string activeScene_;
    std::string pendingScene_;
    Vec2 canvasSize_{720, 1280};
    Color background_{24, 32, 56, 255};
    double time_ = 0;
    double fixedAccumulator_ = 0;
    long frameCount_ = 0;
    bool inFixed_ = false;
    bool inFrame_ = false;
    int suspendAwake_ = 0;
    bool quitRequested_ = false;
    struct Pump {
        int id;
        std::function<void()> fn;
    };
    std::vector<Pump> pumps_;
    int nextPump_ = 1;
};

}  // namespace engine
