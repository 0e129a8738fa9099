// Tweens of an object's local position and scale, by duration or by speed. A tween ends
// exactly on its target value and then runs its completion call; it dies with its object.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Math.h"

namespace engine {

class GameObject;
class DebugLog;

enum class Ease { Linear, OutQuad, InOutQuad, OutBack };
float applyEase(Ease ease, float t);

using TweenId = int;

class Tweens {
  public:
    explicit Tweens(DebugLog& log) : log_(log) {}

    TweenId move(GameObject* obj, Vec2 to, double duration, double now, Ease ease = Ease::Linear,
                 std::function<void()> done = {});
    // Moves at a constant speed (canvas units per second).
    TweenId moveBySpeed(GameObject* obj, Vec2 to, double speed, double now,
                        Ease ease = Ease::Linear, std::function<void()> done = {});
    TweenId scale(GameObject* obj, Vec2 to, double duration, double now, Ease ease = Ease::Linear,
                  std::function<void()> done = {});
    TweenId scaleBySpeed(GameObject* obj, Vec2 to, double speed, double now,
                         Ease ease = Ease::Linear, std::function<void()> done = {});

    void cancel(TweenId id);
    void cancelAll(const GameObject* obj);
    bool running(TweenId id) const;
    bool anyRunning(const GameObject* obj) const;
    void step(double now);

  private:
    struct Tween {
        TweenId id;
        GameObject* obj;
        bool isScale;
        Vec2 from, to;
        double start, duration;
        Ease ease;
        std::function<void()> done;
        bool finished = false;
    };
    TweenId add(GameObject* obj, bool isScale, Vec2 to, double duration, double now, Ease ease,
                std::function<void()> done);

    DebugLog& log_;
    int nextId_ = 1;
    std::vector<std::shared_ptr<Tween>> tweens_;
};

}  // namespace engine
