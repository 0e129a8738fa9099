// ApiClient: asynchronous calls of the API server's internal operations.
#pragma once

#include <functional>
#include <string>

#include "plugin/RoomGame.h"

namespace kelvora::room {

class ApiClient {
  public:
    virtual ~ApiClient() = default;
    // Posts "TAG", "server_key" and `fields`; `done` runs on the event loop exactly once.
    virtual void call(std::string tag, ApiFields fields,
                      std::function<void(const ApiReply&)> done) = 0;
};

}  // namespace kelvora::room
