// Input: taps on screen objects (by object, or by canvas point with hit-testing) and the
// device back key (Escape on the desktop).
#pragma once

#include "platform/Math.h"

namespace engine {

class Engine;
class GameObject;

class Input {
  public:
    explicit Input(Engine& engine) : engine_(engine) {}

    // Reports the back key. It reads as pressed during the next frame's Update calls, and
    // during the first frame's fixed steps that run after it (each reader sees it once).
    void pressBack();
    bool backPressed() const;

    // Taps an object: runs its button's listeners, flips its toggle, or focuses its input
    // field on the text-entry service. False when the object is hidden or not tappable.
    bool tap(GameObject* obj);
    // The topmost object at a canvas point that takes taps, or nullptr. Objects with an
    // image that blocks taps stop the search.
    GameObject* hitTest(Vec2 point) const;
    bool tapAt(Vec2 point);

    // Engine internals.
    void endFixedSteps(bool anyRan);
    void endFrame();

  private:
    Engine& engine_;
    bool frameBack_ = false;
    bool fixedBack_ = false;
    bool pendingBack_ = false;
};

}  // namespace engine
