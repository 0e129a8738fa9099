// The desktop client: loads the settings and the preference file, sets up the engine with
// the SDL backend, registers the controllers, loads the first screen and runs it in a
// window, headless, for one offscreen picture, or under the autoplay driver.
#pragma once

#include <memory>

#include "app/AppOptions.h"

namespace engine {
class Engine;
}

class App {
  public:
    explicit App(AppOptions options);
    ~App();

    // Runs to the end; returns the process exit code.
    int run();

  private:
    bool loadSettings();
    bool openPreferences();
    void setUpEngine();
    int runWindow();
    int runHeadless();
    int runScreenshot();
    // Runs frames of 1/60 s at the clock's pace until the --frames / --wait limit (or a
    // quit); minFrames applies when neither is given (-1: until a quit).
    void runVirtualFrames(int minFrames);

    AppOptions options_;
    bool windowMode_ = false;
    std::unique_ptr<engine::Engine> engine_;
};
