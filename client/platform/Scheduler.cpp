/*
 * Runs delayed calls and coroutines for game objects against a clock the caller passes in. Timers
 * are queued by invoke() and invokeRepeating(), start() runs a routine to its first wait before
 * queueing it, and step() fires what is due, timers before routines. Cancelling or stopping only
 * sets a flag, and step() erases flagged entries after each list has run, so a callback can cancel
 * others while its list is in use.
 */
#include "platform/Scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/DebugLog.h"

namespace engine {

TimerId Scheduler::invoke(GameObject* owner, double now, double delay, std::function<void()> fn) {
    // An interval of 0 marks a call that runs once.
    return invokeRepeating(owner, now, delay, 0, std::move(fn));
}

TimerId Scheduler::invokeRepeating(GameObject* owner, double now, double delay, double interval,
                                   std::function<void()> fn) {
    auto t = std::make_shared<Timer>();
    t->id = nextId_++;
    t->owner = owner;
    t->due = now + std::max(0.0, delay);
    t->interval = interval;
    t->fn = std::move(fn);
    timers_.push_back(t);
    return t->id;
}

void Scheduler::cancel(TimerId id) {
    for (auto& t : timers_)
        if (t->id == id) t->cancelled = true;
}

bool Scheduler::pending(TimerId id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](auto& t) { return t->id == id && !t->cancelled; });
}

RoutineId Scheduler::start(GameObject* owner, Routine routine, double now) {
    auto r = std::make_shared<Running>();
    r->id = nextId_++;
    r->owner = owner;
    r->routine = std::move(routine);
    // A routine that ends or throws before its first wait is not queued; its id is still returned,
    // but running() is false for it.
    if (!resume(*r, now)) return r->id;
    routines_.push_back(r);
    return r->id;
}

void Scheduler::stop(RoutineId id) {
    for (auto& r : routines_)
        if (r->id == id) r->stopped = true;
}

bool Scheduler::running(RoutineId id) const {
    return std::any_of(routines_.begin(), routines_.end(),
                       [&](auto& r) { return r->id == id && !r->stopped; });
}

void Scheduler::forgetOwner(const GameObject* owner) {
    for (auto& t : timers_)
        if (t->owner == owner) t->cancelled = true;
    stopRoutinesOf(owner);
}

void Scheduler::stopRoutinesOf(const GameObject* owner) {
    for (auto& r : routines_)
        if (r->owner == owner) r->stopped = true;
}

bool Scheduler::resume(Running& r, double now) {
    try {
        r.routine.resume();
    } catch (const std::exception& e) {
        log_.write(std::string("Routine failed: ") + e.what());
        return false;
    } catch (...) {
        log_.write("Routine failed");
        return false;
    }
    if (r.routine.done()) return false;
    const auto& w = r.routine.wait();
    // Counted from the current step: a 0.2 second wait reached at 1.25 wakes at 1.45, however late
    // that step was.
    r.wakeAt = w.kind == RoutineWait::Kind::Seconds ? now + w.seconds : now;
    return true;
}

void Scheduler::step(double now) {
    // Calls first, in due order; a call may add or cancel others.
    constexpr double eps = 1e-9;
    // The earliest due timer is picked afresh each pass because calls change the list. The limit
    // stops calls that keep queueing due ones from holding the frame forever.
    for (int guard = 0; guard < 10000; ++guard) {
        std::shared_ptr<Timer> next;
        for (auto& t : timers_)
            if (!t->cancelled && t->due <= now + eps && (!next || t->due < next->due)) next = t;
        if (!next) break;
        // Stepping from the old due time avoids drift and catches up: due 1.0, interval 0.5 and
        // now 2.1 fire three times, for 1.0, 1.5 and 2.0.
        if (next->interval > 0)
            next->due += next->interval;
        else
            next->cancelled = true;
        try {
            next->fn();
        } catch (const std::exception& e) {
            log_.write(std::string("Timed call failed: ") + e.what());
        } catch (...) {
            log_.write("Timed call failed");
        }
    }
    std::erase_if(timers_, [](auto& t) { return t->cancelled; });

    // Then routines; ones started during this step wait for the next frame.
    auto snapshot = routines_;
    // Walking the copy stays valid when a routine starts another, and the shared entries still
    // show a stop made meanwhile.
    for (auto& r : snapshot) {
        if (r->stopped) continue;
        const auto& w = r->routine.wait();
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::Seconds:
                ready = now + eps >= r->wakeAt;
                break;
            case RoutineWait::Kind::Frame:
                ready = true;
                break;
            case RoutineWait::Kind::Until:
                ready = !w.until || w.until();
                break;
            case RoutineWait::Kind::None:
                ready = true;
                break;
        }
        if (ready && !resume(*r, now)) r->stopped = true;
    }
    std::erase_if(routines_, [](auto& r) { return r->stopped; });
}

}  // namespace engine
