/*
 * Animates positions and scales by interpolating from the value an object had when the tween was
 * added. The move and scale calls all go through add(), and step() then writes values straight
 * into the transform. Cancelling and completing both just mark a tween finished; step() removes
 * marked ones at its end. Objects are held as plain pointers, so cancelAll() must run before one
 * is destroyed.
 */
#include "platform/Tweens.h"

#include <algorithm>
#include <exception>

#include "platform/DebugLog.h"
#include "platform/GameObject.h"

namespace engine {

// Maps progress 0..1 to the eased fraction of the way. OutBack passes the target before settling:
// t = 0.5 gives about 1.09, so callers must accept results above 1.
float applyEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

TweenId Tweens::add(GameObject* obj, bool isScale, Vec2 to, double duration, double now, Ease ease,
                    std::function<void()> done) {
    auto t = std::make_shared<Tween>();
    t->id = nextId_++;
    t->obj = obj;
    t->isScale = isScale;
    t->from = isScale ? obj->transform.scale : obj->transform.position;
    t->to = to;
    t->start = now;
    t->duration = std::max(0.0, duration);
    t->ease = ease;
    t->done = std::move(done);
    tweens_.push_back(t);
    return t->id;
}

TweenId Tweens::move(GameObject* obj, Vec2 to, double duration, double now, Ease ease,
                     std::function<void()> done) {
    return add(obj, false, to, duration, now, ease, std::move(done));
}

TweenId Tweens::moveBySpeed(GameObject* obj, Vec2 to, double speed, double now, Ease ease,
                            std::function<void()> done) {
    double distance = (to - obj->transform.position).length();
    // Speed sets the total time only: 300 units at 600 per second take 0.5 s, whatever the ease. A
    // speed of zero or less gives duration 0, which lands on the target at the next step.
    return add(obj, false, to, speed > 0 ? distance / speed : 0, now, ease, std::move(done));
}

TweenId Tweens::scale(GameObject* obj, Vec2 to, double duration, double now, Ease ease,
                      std::function<void()> done) {
    return add(obj, true, to, duration, now, ease, std::move(done));
}

TweenId Tweens::scaleBySpeed(GameObject* obj, Vec2 to, double speed, double now, Ease ease,
                             std::function<void()> done) {
    double distance = (to - obj->transform.scale).length();
    return add(obj, true, to, speed > 0 ? distance / speed : 0, now, ease, std::move(done));
}

// The object stays where the last step left it and the completion call does not run. The entry
// stays in the list, so this may be called from a completion call.
void Tweens::cancel(TweenId id) {
    for (auto& t : tweens_)
        if (t->id == id) t->finished = true;
}

void Tweens::cancelAll(const GameObject* obj) {
    for (auto& t : tweens_)
        if (t->obj == obj) t->finished = true;
}

bool Tweens::running(TweenId id) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](auto& t) { return t->id == id && !t->finished; });
}

bool Tweens::anyRunning(const GameObject* obj) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](auto& t) { return t->obj == obj && !t->finished; });
}

void Tweens::step(double now) {
    // Completion calls may add tweens, which would invalidate iterators into tweens_; the copy
    // also puts off a new tween's first movement until the next step.
    auto snapshot = tweens_;
    for (auto& t : snapshot) {
        if (t->finished) continue;
        double p = t->duration <= 0 ? 1.0 : (now - t->start) / t->duration;
        float k = applyEase(t->ease, float(std::min(1.0, p)));
        // The last value is the target itself, so no rounding error from the interpolation
        // remains.
        Vec2 v = p >= 1.0 - 1e-9 ? t->to : t->from + (t->to - t->from) * k;
        (t->isScale ? t->obj->transform.scale : t->obj->transform.position) = v;
        if (p >= 1.0 - 1e-9) {
            // Marked before the call, so running() is already false inside it.
            t->finished = true;
            if (t->done) {
                try {
                    t->done();
                } catch (const std::exception& e) {
                    log_.write(std::string("Tween completion failed: ") + e.what());
                } catch (...) {
                    log_.write("Tween completion failed");
                }
            }
        }
    }
    std::erase_if(tweens_, [](auto& t) { return t->finished; });
}

}  // namespace engine
