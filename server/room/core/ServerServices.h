// ServerServices: the ServerContext a game's start hook gets, backed by the room server.
#pragma once

#include <memory>

#include "plugin/RoomGame.h"

namespace kelvora::room {

class RoomServer;

class ServerServices final : public ServerContext {
  public:
    explicit ServerServices(RoomServer& server) : server_(server) {}
    // Turns off callbacks still waiting in the API client or the event loop; they are not
    // cancelled, they just return early.
    ~ServerServices() override { *alive_ = false; }

    const std::string& gameName() const override;
    const nlohmann::json& settings() const override;
    void callApi(std::string tag, ApiFields fields,
                 std::function<void(const ApiReply&)> done) override;
    TimerId setTimer(std::chrono::milliseconds after, std::function<void()> fn) override;
    void log(std::string_view line) override;
    ServerShared& shared() override;

  private:
    RoomServer& server_;
    // Shared with each wrapped callback. A plain bool without a lock, so destruction and callbacks
    // must not run at the same time on different threads.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kelvora::room
