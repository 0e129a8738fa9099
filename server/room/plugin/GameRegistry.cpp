// Game registry and the built-in plain chat room.
#include <algorithm>

#include "plugin/ChatRoomGame.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {
namespace {

// Created on first use, so a registration made by a static initialiser in another source file
// finds the map ready whatever the initialisation order.
std::map<std::string, RoomGameFactory, std::less<>>& registry() {
    static std::map<std::string, RoomGameFactory, std::less<>> games;
    return games;
}

std::map<std::string, std::vector<ServerStartHook>, std::less<>>& startRegistry() {
    static std::map<std::string, std::vector<ServerStartHook>, std::less<>> hooks;
    return hooks;
}

}  // namespace

bool GameRegistry::addStartHook(std::string name, ServerStartHook hook) {
    startRegistry()[std::move(name)].push_back(std::move(hook));
    return true;
}

std::vector<ServerStartHook> GameRegistry::startHooks(std::string_view name) {
    auto& hooks = startRegistry();
    auto it = hooks.find(name);
    return it == hooks.end() ? std::vector<ServerStartHook>{} : it->second;
}

// A second factory under the same name replaces the first. The constant true gives the
// registration macro a value for its static bool.
bool GameRegistry::add(std::string name, RoomGameFactory factory) {
    registry()[std::move(name)] = std::move(factory);
    return true;
}

const RoomGameFactory* GameRegistry::find(std::string_view name) {
    auto& games = registry();
    // Adds the built-in only while the name is free, so a game registered as "chat" beforehand is
    // kept.
    if (games.find("chat") == games.end()) games["chat"] = chatRoomFactory();
    auto it = games.find(name);
    return it == games.end() ? nullptr : &it->second;
}

std::vector<std::string> GameRegistry::names() {
    // Called for its side effect, so "chat" is listed even before the first lookup.
    find("chat");
    std::vector<std::string> out;
    for (const auto& [name, factory] : registry()) out.push_back(name);
    return out;
}

}  // namespace kelvora::room
