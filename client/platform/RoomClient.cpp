#include "RoomClient.h"

#include "Engine.h"
#include "WebSocketRoomClient.h"

namespace engine {
namespace {

struct SharedClient {
    std::unique_ptr<RoomClient> client;
    RoomClient::Factory factory;
    Engine* pumpedBy = nullptr;
    int pumpId = 0;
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
    if (engine && engine != s.pumpedBy) {
        // An engine keeps its pumps until it is destroyed; register with the one running now.
        s.pumpId = engine->addPump([] {
            if (RoomClient* c = getInstance()) c->poll();
        });
        s.pumpedBy = engine;
    }
    return s.client.get();
}

RoomClient* RoomClient::getInstance() {
    return shared().client.get();
}

void RoomClient::shutdown() {
    SharedClient& s = shared();
    if (s.pumpedBy && s.pumpedBy == Engine::current()) s.pumpedBy->removePump(s.pumpId);
    s.pumpedBy = nullptr;
    s.pumpId = 0;
    s.client.reset();
}

void RoomClient::setFactory(Factory factory) {
    shared().factory = std::move(factory);
}

}  // namespace engine
