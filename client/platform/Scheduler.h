// Delayed and repeating calls, and running routines, all owned by a screen object:
// when the object is destroyed its calls and routines stop; when it is hidden its
// routines stop (its calls go on, as a phone engine's do).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Routine.h"

namespace engine {

class GameObject;
class DebugLog;

using TimerId = int;
using RoutineId = int;

class Scheduler {
  public:
    explicit Scheduler(DebugLog& log) : log_(log) {}

    // Calls fn once, delay seconds from now.
    TimerId invoke(GameObject* owner, double now, double delay, std::function<void()> fn);
    // Calls fn after delay seconds and then every interval seconds until cancelled.
    TimerId invokeRepeating(GameObject* owner, double now, double delay, double interval,
                            std::function<void()> fn);
    void cancel(TimerId id);
    bool pending(TimerId id) const;

    // Starts a routine: it runs at once up to its first wait.
    RoutineId start(GameObject* owner, Routine routine, double now);
    void stop(RoutineId id);
    bool running(RoutineId id) const;

    // Stops everything the object owns (destroyed) or only its routines (hidden).
    void forgetOwner(const GameObject* owner);
    void stopRoutinesOf(const GameObject* owner);

    // Runs the calls that are due and resumes the routines whose wait is over.
    void step(double now);
    size_t timerCount() const { return timers_.size(); }
    size_t routineCount() const { return routines_.size(); }

  private:
    struct Timer {
        TimerId id;
        GameObject* owner;
        double due;
        double interval;  // <= 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct Running {
        RoutineId id;
        GameObject* owner;
        Routine routine;
        double wakeAt = 0;
        bool stopped = false;
    };
    // Resumes one routine; returns false when it is finished or failed.
    bool resume(Running& r, double now);

    DebugLog& log_;
    int nextId_ = 1;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<Running>> routines_;
};

}  // namespace engine
