// Protocol: building the JSON frames the room server sends.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Connection.h"
#include "RoomGame.h"

namespace kelvora::room::protocol {

using Object = nlohmann::ordered_json;

// Result codes of the protocol.
enum Code : int {
    kSuccess = 0,
    kRefused = 1,
    kNotFound = 2,
    kBadRequest = 4,
    kConnectionError = 5,
    kFull = 6,
    kRecovered = 8,
    kTooMany = 10,
};

inline SharedText encode(const Object& frame) {
    return std::make_shared<const std::string>(
        frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

inline Object propertiesObject(const Properties& properties) {
    Object out = Object::object();
    for (const auto& [k, v] : properties) out[k] = v;
    return out;
}

}  // namespace kelvora::room::protocol
