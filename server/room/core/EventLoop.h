// EventLoop: the single thread everything in a room server runs on (posting and timers),
// kept free of networking headers so the core compiles without them.
#pragma once

#include <chrono>
#include <functional>

#include "plugin/RoomGame.h"

namespace kelvora::room {

class EventLoop {
  public:
    virtual ~EventLoop() = default;
    virtual void post(std::function<void()> fn) = 0;
    virtual TimerId startTimer(std::chrono::milliseconds after, std::function<void()> fn) = 0;
    virtual void cancelTimer(TimerId id) = 0;
};

}  // namespace kelvora::room
