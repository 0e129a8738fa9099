#include "platform/RoomClient.h"

#include "platform/Engine.h"
#include "platform/WebSocketRoomClient.h"

namespace engine {
namespace {

struct SharedClient {
    std::unique_ptr<RoomClient> client;
    RoomClient::Factory factory;
    Engine* pumpedBy = nullptr;
    int pumpId = 0;
    // Lives inside the pump: expired once the engine that held the pump is gone, even when
    // a later engine has the same address.
    std::weak_ptr<void> pumpAlive;

    bool pumping(Engine* engine) const { return engine == pumpedBy && !pumpAlive.expired(); }
};

SharedClient& shared() {
    static SharedClient s;
    return s;
}

}  // namespace

RoomClient* RoomClient::initialize(const std::string& appKey, const std::string& host, int port) {
    SharedClient& s = shared();
    if (!s.client) s.client = s.factory ? s.factory() : std::make_unique<WebSocketRoomClient>();
    s.client->configure(appKey, host, port);
    Engine* engine = Engine::current();
    if (engine && !s.pumping(engine)) {
        // An engine keeps its pumps until it is destroyed; register with the one running now.
        auto alive = std::make_shared<int>(0);
        s.pumpId = engine->addPump([alive] {
            if (RoomClient* c = getInstance()) c->poll();
        });
        s.pumpedBy = engine;
        s.pumpAlive = alive;
    }
    return s.client.get();
}

RoomClient* RoomClient::getInstance() {
    return shared().client.get();
}

void RoomClient::shutdown() {
    SharedClient& s = shared();
    if (s.pumpedBy && s.pumping(Engine::current())) s.pumpedBy->removePump(s.pumpId);
    s.pumpedBy = nullptr;
    s.pumpId = 0;
    s.pumpAlive.reset();
    s.client.reset();
}

void RoomClient::setFactory(Factory factory) {
    shared().factory = std::move(factory);
}

}  // namespace engine
