/*
 * Passes a start hook's requests on to the room server's settings, API client, event loop and
 * shared services. Callbacks given to callApi() and setTimer() are wrapped: they do nothing once
 * this object is destroyed, and a std::exception they throw is logged instead of reaching the loop
 * or the API client.
 */
#include "core/ServerServices.h"

#include <iostream>

#include "core/ApiClient.h"
#include "core/EventLoop.h"
#include "core/RoomServer.h"

namespace kelvora::room {

const std::string& ServerServices::gameName() const {
    return server_.settings().game;
}

const nlohmann::json& ServerServices::settings() const {
    // Static, so the reference returned for a game without settings of its own stays valid.
    static const nlohmann::json empty = nlohmann::json::object();
    const auto& games = server_.settings().games;
    auto it = games.find(server_.settings().game);
    return it == games.end() ? empty : *it;
}

void ServerServices::callApi(std::string tag, ApiFields fields,
                             std::function<void(const ApiReply&)> done) {
    server_.api().call(std::move(tag), std::move(fields),
                       [alive = alive_, done = std::move(done)](const ApiReply& reply) {
                           // The flag is captured by value as a shared_ptr, so it can be read
                           // after this object is gone. A caller that needs no reply may pass an
                           // empty `done`.
                           if (!*alive || !done) return;
                           try {
                               done(reply);
                           } catch (const std::exception& e) {
                               std::cerr << "kelvora-room: start hook callback: " << e.what()
                                         << '\n';
                           }
                       });
}

TimerId ServerServices::setTimer(std::chrono::milliseconds after, std::function<void()> fn) {
    return server_.loop().startTimer(after, [alive = alive_, fn = std::move(fn)] {
        if (!*alive) return;
        try {
            fn();
        } catch (const std::exception& e) {
            std::cerr << "kelvora-room: start hook timer: " << e.what() << '\n';
        }
    });
}

ServerShared& ServerServices::shared() {
    return server_.shared();
}

void ServerServices::log(std::string_view line) {
    std::cerr << "kelvora-room: " << line << '\n';
}

}  // namespace kelvora::room
