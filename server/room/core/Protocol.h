// Protocol: building the JSON frames the room server sends.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/Connection.h"
#include "kelvora/common/JsonQuote.h"
#include "plugin/RoomGame.h"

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

// `text` as a JSON string literal (quotes included); WebSocket text frames already
// guarantee valid UTF-8.
inline void appendQuoted(std::string& out, std::string_view text) {
    common::appendJsonString(out, text);
}

inline Object propertiesObject(const Properties& properties) {
    Object out = Object::object();
    for (const auto& [k, v] : properties) out[k] = v;
    return out;
}

}  // namespace kelvora::room::protocol
