// The scene test harness: runs the engine headless on a virtual clock and lets a test use
// a screen the way a person does.
//
//   engine::SceneHarness h;            // assets of this checkout
//   h.load("firstScene");
//   h.tap("LoginButton");
//   h.type("MobileInput", "9876543210");
//   h.back();
//   h.seconds(1.5);                    // 1.5 s of frames at 60 per second
//   EXPECT_EQ(h.text("msgText"), "...");
//
// Lookups by name search shown and hidden objects; a failed lookup throws with the name,
// so a test that misspells an object fails clearly.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace engine {

class SceneHarness {
  public:
    explicit SceneHarness(std::string assetsRoot = "");

    Engine& engine() { return engine_; }
    DebugLog& log() { return engine_.log(); }

    // Loads a scene at once and runs one frame, so Start has run.
    void load(const std::string& scene);
    const std::string& scene() const { return engine_.activeScene(); }

    // Time. Frames are 1/60 s unless asked otherwise.
    void frames(int n = 1);
    void seconds(double s);
    void frameDt(double dt) { frameDt_ = dt; }
    // Runs frames until pred() holds or the virtual time runs out; returns pred().
    bool runUntil(const std::function<bool()>& pred, double maxSeconds = 60);

    // Input. tap() fails (throws) on a hidden or untappable object unless allowed.
    void tap(const std::string& name);
    bool tryTap(const std::string& name);
    void back();
    // Taps the input field, types the text into the text-entry service and presses done.
    void type(const std::string& field, const std::string& text);

    // Shows every object that holds a controller (and its parents) and runs a frame, so the
    // controllers of hidden panels wake and wire their buttons, as they do when first shown.
    void wakeEveryController();
    // The buttons that nothing answers: no call in the scene data and no listener a
    // controller added (a tap on them would do nothing).
    std::vector<std::string> silentButtons() const;

    // What is shown.
    GameObject& object(const std::string& name) const;
    GameObject* maybe(const std::string& name) const { return engine_.findAny(name); }
    bool exists(const std::string& name) const { return maybe(name) != nullptr; }
    bool shown(const std::string& name) const;
    std::string text(const std::string& name) const;
    std::string inputText(const std::string& name) const;
    std::string sprite(const std::string& name) const;
    Color color(const std::string& name) const;
    Vec2 position(const std::string& name) const;
    Vec2 worldPosition(const std::string& name) const;
    Vec2 scale(const std::string& name) const;
    bool interactable(const std::string& name) const;

    // A controller on the named object.
    template <class T>
    T& controller(const std::string& name) const {
        auto* c = object(name).controller<T>();
        if (!c) throw std::runtime_error("no such controller on " + name);
        return *c;
    }

  private:
    Engine engine_;
    double frameDt_ = 1.0 / 60.0;
};

}  // namespace engine
