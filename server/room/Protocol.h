// Protocol: building the JSON frames the room server sends.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

// `text` as a JSON string literal (quotes included); invalid UTF-8 is kept byte for byte
// only because WebSocket text frames already guarantee valid UTF-8.
inline void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

inline Object propertiesObject(const Properties& properties) {
    Object out = Object::object();
    for (const auto& [k, v] : properties) out[k] = v;
    return out;
}

}  // namespace kelvora::room::protocol
